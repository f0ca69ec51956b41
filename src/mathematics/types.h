// The value types of the rotation and curve mathematics.
#pragma once

namespace mathematics {

// A rotation: four float32 x, y, z, w (w last, as in the VMD file); identity (0, 0, 0, 1).
struct quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// A point or direction in a four-float slot; w = 0 when it stands alone.
struct vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// One VMD interpolation curve on the 0..127 scale: control points (x1, y1), (x2, y2); the end points are
// (0, 0) and (127, 127). The linear default is (20, 20, 107, 107).
struct beziercurve {
    float x1 = 20.0f;
    float y1 = 20.0f;
    float x2 = 107.0f;
    float y2 = 107.0f;
};

}  // namespace mathematics
