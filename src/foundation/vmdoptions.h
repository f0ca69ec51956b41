// The conversion settings. One field per setting, named by the label the program echoes when it is
// set ("Info.displayLevel" is Info_displayLevel, "conv from Frame" is conv_from_Frame). Written only by
// the defaults step, the option-file reader and the command-line parser; read everywhere else.
// The option descriptors (keywords, kinds, ranges, echoes) live with the configuration.
#pragma once

#include <cstdint>

namespace foundation {

struct vmdoptions {
    // Run control and display.
    std::int8_t Info_displayLevel = 0;
    std::uint8_t VMDpose_learningmode = 0;

    // Frame range and output scaling.
    std::int32_t conv_from_Frame = 0;
    std::int32_t conv_to_Frame = 9999999;
    float AllKX = 1.0f;
    float AllKY = 1.0f;
    float AllKZ = 1.0f;
    float AddCenterX = 0.0f;
    float AddCenterY = 0.0f;
    float AddCenterZ = 0.0f;

    // Accuracy and fitting.
    float ErrorAdmittance = 1.5f;
    std::int8_t Fitting_level = 3;

    void reset() { *this = vmdoptions{}; }
};

extern vmdoptions opt;

}  // namespace foundation
