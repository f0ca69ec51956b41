#include "foundation/arglist.h"

#include "foundation/encoding.h"
#include "platform/process.h"

#include <string>

namespace foundation {

ArgListState args;

namespace {

constexpr std::int32_t kLastUnit = kArgPool - 1;  // the unit kept for the terminator
constexpr std::int32_t kSplitStop = 65275;       // no new argument starts once the pool holds this many

template <typename C>
std::size_t length(const C* s) {
    std::size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

template <typename List, typename C>
int addarg(List& list, const C* arg) {
    if (arg == nullptr || arg[0] == 0) return 0;
    std::size_t from = 0, to = length(arg);
    if (to >= 2 && arg[0] == C('"') && arg[to - 1] == C('"')) {
        ++from;
        --to;
    }
    if (from == to) return 0;
    if (list.count >= kMaxArgs || list.fill >= kLastUnit) return -1;
    const std::size_t room = static_cast<std::size_t>(kLastUnit - list.fill);
    std::size_t n = 0;
    for (std::size_t i = from; i < to;) {
        const std::size_t step = (systemlead(arg[i]) && i + 1 < to) ? 2 : 1;
        if (n + step > room) break;
        for (std::size_t k = 0; k < step; ++k) list.pool[static_cast<std::size_t>(list.fill) + n++] = arg[i++];
    }
    list.pool[static_cast<std::size_t>(list.fill) + n] = 0;
    list.argv[list.count] = list.pool + list.fill;
    ++list.count;
    list.fill += static_cast<std::int32_t>(n + 1);
    list.argv[list.count] = list.pool + list.fill;
    return 0;
}

}  // namespace

void getargsW(arglistWide& list) {
    const std::u16string line = platform::commandlineW();
    list.fill = 0;
    list.argv[0] = list.pool;
    list.count = 1;
    std::size_t pos = 0;
    while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t')) ++pos;
    bool quoted = false;
    while (pos < line.size() && pos < 65534 && list.fill < kLastUnit) {
        const char16_t c = line[pos++];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u' ') {
            if (list.count >= kMaxArgs || list.fill >= kSplitStop) break;
            list.pool[list.fill++] = 0;
            while (pos < line.size() && line[pos] == u' ') ++pos;
            list.argv[list.count++] = list.pool + list.fill;
        } else {
            list.pool[list.fill++] = c;
        }
    }
    list.pool[list.fill++] = 0;
    if (list.count == 2 && list.argv[1][0] == 0) list.count = 1;
    list.argv[list.count] = list.pool + list.fill;
}

int addargW(arglistWide& list, const char16_t* arg) { return addarg(list, arg); }
int addargA(arglistNarrow& list, const char* arg) { return addarg(list, arg); }

}  // namespace foundation
