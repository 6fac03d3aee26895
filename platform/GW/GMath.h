#pragma once
// Matrix helpers of the kit. Matrices are 16 floats, row-major, for row vectors: a point is
// transformed as p x M, and the fourth row holds the translation.
#include <array>

#include "GW/GReturn.h"

namespace GW {
namespace MATH {

struct GVECTORF {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// The same layout as every other matrix of the game (std::array<float, 16>), so matrices
// pass between the kit and the components without conversion. Element (row, column) is
// [row * 4 + column].
using GMATRIXF = std::array<float, 16>;

inline constexpr GMATRIXF IdentityMatrix() { return GMATRIXF{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Left-handed view matrix looking from eye towards target: the camera's right, up and
// forward axes stand in the first three columns, and the fourth row moves the eye to the
// origin. FAILURE when eye and target coincide or up is parallel to the view direction.
GReturn MakeLookAtMatrixLH(const GVECTORF& eye, const GVECTORF& target, const GVECTORF& up, GMATRIXF& outMatrix);

// General 4x4 inverse. FAILURE (and outMatrix untouched) when the determinant is near zero.
GReturn InvertMatrix(const GMATRIXF& matrix, GMATRIXF& outMatrix);

}  // namespace MATH
}  // namespace GW
