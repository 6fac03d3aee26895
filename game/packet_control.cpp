#include "game/packet_control.h"

#include <exception>
#include <optional>

#include "components/UI.h"
#include "components/UTIL.h"
#include "game/game_settings.h"
#include "game/key_input.h"
#include "game/packet_moves.h"

namespace {

// A turn needs a fresh press: holding the key turns the packet once.
bool rotateKeyWasDown = false;

float AddSeconds(float timer, double dt) { return static_cast<float>(static_cast<double>(timer) + dt); }

bool HalfCanBeSteered(entt::registry& registry, entt::entity half) {
    if (!registry.valid(half)) return false;
    const auto* falling = registry.try_get<GAME::FallingState>(half);
    return falling != nullptr && !falling->locked;
}

// The configured fall speed; empty without a configuration or when the key cannot be read.
std::optional<float> ConfiguredFallSpeed(entt::registry& registry) {
    if (!HasConfig(registry)) return std::nullopt;
    try {
        return ReadConfigFloat(registry, "Gameplay", "fallSpeed");
    } catch (const std::exception&) { return std::nullopt; }
}

// The factor chosen on the options screen; 1.0 before that screen was first drawn.
float OptionsSpeedFactor(entt::registry& registry) {
    const auto* options = registry.ctx().find<UI::OptionsState>();
    return options != nullptr ? SpeedFactor(options->speed) : 1.0f;
}

}  // namespace

float SpeedFactor(int speedSetting) {
    switch (speedSetting) {
        case 0: return 0.5f;
        case 2: return 2.0f;
        default: return 1.0f;
    }
}

void EnsurePacketControl(entt::registry& registry) {
    if (!registry.ctx().contains<GAME::PacketControl>()) registry.ctx().emplace<GAME::PacketControl>();
}

float ComputeFallSpeed(entt::registry& registry) {
    return ConfiguredFallSpeed(registry).value_or(1.0f) * OptionsSpeedFactor(registry);
}

void UpdatePacketControl(entt::registry& registry, GAME::Grid& grid, double dt) {
    auto* packet = registry.ctx().find<GAME::ActivePacket>();
    auto* control = registry.ctx().find<GAME::PacketControl>();
    if (packet == nullptr || control == nullptr) return;
    if (!HalfCanBeSteered(registry, packet->leftHalf) || !HalfCanBeSteered(registry, packet->rightHalf)) return;

    const float cellSize = ReadCellSizeOrDefault(registry);

    // Sideways: a held key repeats once per move interval; a blocked move keeps the timer
    // running so the packet slides as soon as the way is free.
    control->moveTimer = AddSeconds(control->moveTimer, dt);
    if (control->moveTimer >= control->moveInterval) {
        int direction = 0;
        if (IsKeyHeld(registry, UTIL::InputCode::LEFT))
            direction = -1;
        else if (IsKeyHeld(registry, UTIL::InputCode::RIGHT))
            direction = 1;
        if (direction != 0 && ShiftPacketHorizontally(registry, grid, *packet, direction, cellSize))
            control->moveTimer = 0.0f;
    }

    control->rotateTimer = AddSeconds(control->rotateTimer, dt);
    const bool rotateHeld = IsKeyHeld(registry, UTIL::InputCode::SPACE);
    if (rotateHeld && !rotateKeyWasDown && control->rotateTimer >= control->rotateInterval) {
        if (RotatePacket(registry, grid, *packet, cellSize)) control->rotateTimer = 0.0f;
    }
    rotateKeyWasDown = rotateHeld;

    // Unlike a new piece's speed, an unreadable key leaves this one without the options factor.
    const std::optional<float> configured = ConfiguredFallSpeed(registry);
    float speed = configured ? *configured * OptionsSpeedFactor(registry) : 1.0f;
    speed *= control->speedMultiplier;
    if (IsKeyHeld(registry, UTIL::InputCode::DOWN)) speed *= 10.0f;
    registry.get<GAME::FallingState>(packet->leftHalf).fallSpeed = speed;
    registry.get<GAME::FallingState>(packet->rightHalf).fallSpeed = speed;
}
