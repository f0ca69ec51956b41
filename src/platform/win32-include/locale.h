// The C library's <locale.h> with the per-call locales of POSIX that the number readers use
// (newlocale and strtod_l for the "C" locale), which the Windows C runtime names differently.
// Only the Windows build puts this folder on the include path.
#pragma once

#include_next <locale.h>
#include <stdlib.h>

#ifndef LC_ALL_MASK
#define LC_ALL_MASK 0x3F
#endif

typedef _locale_t locale_t;

static inline locale_t newlocale(int, const char* name, locale_t) { return _create_locale(LC_ALL, name); }
static inline void freelocale(locale_t loc) { _free_locale(loc); }
static inline double strtod_l(const char* text, char** end, locale_t loc) { return _strtod_l(text, end, loc); }
