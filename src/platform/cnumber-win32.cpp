#include "platform/cnumber.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace platform {

double strtod_c(const char* text) {
    static const _locale_t clocale = _create_locale(LC_ALL, "C");
    return _strtod_l(text, nullptr, clocale);
}

}  // namespace platform
