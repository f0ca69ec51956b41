#include "platform/cnumber.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace platform {

double strtod_c(const char* text) {
    static const locale_t clocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, nullptr, clocale);
}

}  // namespace platform
