#pragma once
// Narrowing that saturates at the 32-bit signed limits instead of wrapping: the integers of
// the configuration, the scores of the leaderboard's reply and a match's points all pass here.
#include <cstdint>
#include <limits>

inline int32_t ClampToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
