/*
 * Asks the context's input object for one key's state; a failed query counts as released.
 */
#include "game/key_input.h"

#include "components/UTIL.h"

bool IsKeyHeld(entt::registry& registry, int keyCode) {
    auto* input = registry.ctx().find<UTIL::Input>();
    if (input == nullptr) return false;
    float state = 0.0f;
    if (!G_PASS(input->input.QueryKeyState(keyCode, state))) return false;
    return state > 0.0f;
}
