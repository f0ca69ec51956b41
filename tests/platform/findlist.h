// Every entry a directory search finds, in the order it gives them (folders end in '/'), UTF-8.
#pragma once

#include "platform/dirsearch.h"
#include "platform/textconv.h"

#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> findall(const std::string& pattern) {
    std::vector<std::string> names;
    platform::finddataW fd;
    const platform::findhandle h = platform::findfirstfileW(platform::utf8_to_utf16(pattern).c_str(), &fd);
    if (h == platform::kInvalidFind) return names;
    do names.push_back(platform::utf16_to_utf8(fd.name) + (fd.isdir ? "/" : ""));
    while (platform::findnextfileW(h, &fd));
    platform::findclose(h);
    return names;
}

}  // namespace testsupport
