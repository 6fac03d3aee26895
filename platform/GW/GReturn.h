#pragma once
// Result codes of the platform kit. A result of 1 or more is success; anything below 1 is
// a failure, so callers can test "result < 1" without naming every code.

namespace GW {

enum class GReturn : int {
    EMPTY_PROXY = -5,  // the handle holds no object
    TYPE_MISMATCH = -4,  // an event read as a type it does not carry
    FEATURE_UNSUPPORTED = -3,  // the operation exists but this build does not offer it
    INVALID_ARGUMENT = -2,
    FAILURE = 0,
    SUCCESS = 1,
    REDUNDANT = 2,  // nothing to do: the request was already satisfied
};

}  // namespace GW

inline bool G_PASS(GW::GReturn result) { return static_cast<int>(result) >= 1; }
inline bool G_FAIL(GW::GReturn result) { return static_cast<int>(result) < 1; }
