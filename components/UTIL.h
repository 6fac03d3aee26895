#pragma once
// Components and context variables of the UTIL namespace shared by several subsystems.

namespace UTIL {
}  // namespace UTIL
