#pragma once
// Components and context variables of the APP namespace shared by several subsystems.

namespace APP {
}  // namespace APP
