// Lists a motion's bone keys by name: vmdkeys <file.vmd>
// One line per bone name, in the order the names first appear: the count of its keys, a tab and the
// name (Shift-JIS in the file, shown in UTF-8). Exit 0, or 2 when the file cannot be read.
#include "platform/textconv.h"
#include "vmdsections.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: vmdkeys <file.vmd>\n", stderr);
        return 2;
    }
    std::vector<vmdsections::section> sections;
    if (!vmdsections::load(argv[1], sections)) {
        std::fprintf(stderr, "vmdkeys: cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<std::pair<std::string, long>> names;
    for (const auto& s : sections) {
        if (s.name != "bone") continue;
        for (const auto& key : s.keys) {
            const std::string& raw = key[0].bytes;
            const std::string name = raw.substr(0, raw.find('\0'));
            std::size_t i = 0;
            while (i < names.size() && names[i].first != name) ++i;
            if (i == names.size()) names.emplace_back(name, 0);
            ++names[i].second;
        }
    }
    for (const auto& [name, n] : names) std::printf("%ld\t%s\n", n, platform::sjis_to_utf8(name).c_str());
    return 0;
}
