#pragma once
// Components and context variables of the DRAW namespace shared by several subsystems.

namespace DRAW {
}  // namespace DRAW
