/*
 * Builds a view matrix and inverts general 4x4 matrices in the row-major, row-vector layout of
 * GMATRIXF. The anonymous Vec3 helpers work on x, y and z only, so the w of every GVECTORF is
 * ignored. Both public functions compute into locals and write outMatrix only once they know they
 * will succeed, so a FAILURE result leaves the caller's matrix as it was.
 */
#include "GW/GMath.h"

#include <cmath>

namespace GW {
namespace MATH {
namespace {

struct Vec3 {
    float x, y, z;
};

Vec3 Subtract(const GVECTORF& a, const GVECTORF& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Dot(const Vec3& a, const GVECTORF& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The negated comparison also rejects NaN lengths, since any comparison with NaN is false.
bool Normalize(Vec3& v) {
    const float length = std::sqrt(Dot(v, v));
    if (!(length > 1e-12f)) return false;
    v = {v.x / length, v.y / length, v.z / length};
    return true;
}

}  // namespace

GReturn MakeLookAtMatrixLH(const GVECTORF& eye, const GVECTORF& target, const GVECTORF& up, GMATRIXF& outMatrix) {
    // Example: eye (0,0,-5), target at the origin and up (0,1,0) give forward (0,0,1), right
    // (1,0,0) and cameraUp (0,1,0), which is the identity rotation.
    Vec3 forward = Subtract(target, eye);
    if (!Normalize(forward)) return GReturn::FAILURE;
    // up x forward gives the right axis of a left-handed frame. It is zero, and Normalize fails,
    // when up is parallel to the view direction.
    Vec3 right = Cross({up.x, up.y, up.z}, forward);
    if (!Normalize(right)) return GReturn::FAILURE;
    // Already unit length because forward and right are perpendicular unit vectors, so it is not
    // normalised again.
    const Vec3 cameraUp = Cross(forward, right);

    GMATRIXF view{};
    view[0] = right.x;
    view[1] = cameraUp.x;
    view[2] = forward.x;
    view[3] = 0.0f;
    view[4] = right.y;
    view[5] = cameraUp.y;
    view[6] = forward.y;
    view[7] = 0.0f;
    view[8] = right.z;
    view[9] = cameraUp.z;
    view[10] = forward.z;
    view[11] = 0.0f;
    // The fourth row is minus the eye's coordinate along each axis. In the example above, view[14]
    // = -((0,0,1)·(0,0,-5)) = 5, so the eye (0,0,-5,1) maps to z = -5 + 5 = 0.
    view[12] = -Dot(right, eye);
    view[13] = -Dot(cameraUp, eye);
    view[14] = -Dot(forward, eye);
    view[15] = 1.0f;
    outMatrix = view;
    return GReturn::SUCCESS;
}

GReturn InvertMatrix(const GMATRIXF& matrix, GMATRIXF& outMatrix) {
    // inv is a local array copied out only after the determinant check, so matrix and outMatrix
    // may be the same object.
    const float* m = matrix.data();
    float inv[16];
    // Cofactor expansion (adjugate over determinant), written out for the 4x4 case.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];

    // Expands along the first row, reusing the cofactors already stored in inv[0], inv[4], inv[8]
    // and inv[12].
    const float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The threshold is absolute. A uniform scale by 0.005 has determinant 1.25e-7 and is rejected,
    // even though it is invertible.
    if (std::fabs(determinant) < 1e-6f) return GReturn::FAILURE;
    const float scale = 1.0f / determinant;
    // For diag(2,2,2,1) the determinant is 8 and inv[0] is 2*2*1 = 4, so outMatrix[0] becomes 0.5.
    for (int i = 0; i < 16; ++i) outMatrix[i] = inv[i] * scale + 0.0f;  // + 0 turns -0 into 0
    return GReturn::SUCCESS;
}

}  // namespace MATH
}  // namespace GW
