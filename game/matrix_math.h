#pragma once
// 4x4 single-precision matrices, row-major, for row vectors (translation in the fourth row).

// out = a x b; with row vectors a x b applies a first, then b. out must not alias a or b.
// Always returns true.
bool MultiplyMatrix(const float* a, const float* b, float* out);
