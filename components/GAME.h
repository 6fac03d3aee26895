#pragma once
// Components and context variables of the GAME namespace shared by several subsystems.

namespace GAME {
}  // namespace GAME
