#include "foundation/sjlit.h"

#include "platform/textconv.h"

#include <map>
#include <string>

namespace foundation {

const char* sjlit(const char8_t* utf8) {
    // Keyed by the text, so one literal written in two places converts once; std::map nodes are stable.
    static std::map<std::string, std::string> interned;
    std::string key(reinterpret_cast<const char*>(utf8));
    auto it = interned.find(key);
    if (it == interned.end()) {
        std::string sjis = platform::utf8_to_sjis(key);
        it = interned.emplace(std::move(key), std::move(sjis)).first;
    }
    return it->second.c_str();
}

}  // namespace foundation
