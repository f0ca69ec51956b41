// How much the passes that measure spans frame by frame (the mixing's insertion pass, the twist
// separation's check and the key insertion's) may measure.
#pragma once

#include <cstdint>

namespace editing {

// Frames of one span measured at most: a longer span (a file with keys millions of frames apart) is
// measured at evenly spread frames, so that it cannot take hours.
inline constexpr std::int64_t kMaxMeasuredFrames = 4096;
// Frames one pass measures at most (the figure a run uses comes in the steps' setups). A real
// motion stays far below it (every frame of a long dance, measured again after each inserted key); a
// hostile one would otherwise insert and measure for hours.
inline constexpr std::int64_t kMeasureBudget = 2000000;

// The step between measured frames of frames first .. last.
inline std::int64_t measurestride(std::int64_t first, std::int64_t last) {
    return (last - first) / kMaxMeasuredFrames + 1;
}

}  // namespace editing
