// Shared by the fuzz targets: the input bytes as a file the channels can open, and a quiet console.
#pragma once

#include "foundation/channels.h"
#include "platform/console.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzfile {

// Where a target writes what it does not look at.
inline constexpr const char* kDiscard = "/dev/null";

// A file in the temporary folder named for this process, removed when the process ends.
struct tempfile {
    std::string path;
    explicit tempfile(const char* what)
        : path((std::filesystem::temp_directory_path() /
                ("vmdconv-fuzz-" + std::to_string(::getpid()) + "-" + what + ".vmd"))
                   .string()) {}
    ~tempfile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

inline bool write(const std::string& p, const std::uint8_t* data, std::size_t size) {
    if (foundation::wfopenA(p.c_str()) != 0) return false;
    for (std::size_t i = 0; i < size; ++i) foundation::wfputc(data[i]);
    return foundation::wfclose() == 0;
}

}  // namespace fuzzfile
