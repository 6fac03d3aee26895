#pragma once
// Components and context variables of the UI namespace shared by several subsystems.

namespace UI {
}  // namespace UI
