/*
 * Plain 4x4 row-major product: each output element is the dot product of one row of a with one
 * column of b.
 */
#include "game/matrix_math.h"

bool MultiplyMatrix(const float* a, const float* b, float* out) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = a[i * 4 + 0] * b[0 * 4 + j];
            sum += a[i * 4 + 1] * b[1 * 4 + j];
            sum += a[i * 4 + 2] * b[2 * 4 + j];
            sum += a[i * 4 + 3] * b[3 * 4 + j];
            out[i * 4 + j] = sum;
        }
    }
    return true;
}
