// Explosions of matched pieces. A virus counts towards its level until its explosion has
// ended and the entity is gone, so the level completes only after the last burst.
#include "game/explosions.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <vector>

#include "audio/sound_effect_player.h"
#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UTIL.h"
#include "game/matrix_math.h"
#include "level/level_systems.h"

namespace {

const SoundEffectPlayer kSounds;

// Seconds an explosion lasts. StartExplosion picks the virus or packet length, and
// UpdateExplosions divides the timer by it to get t, running from 0 to 1.
constexpr float kVirusDuration = 0.8f;
constexpr float kPacketDuration = 0.5f;
constexpr float kPiApprox = 3.14159f;
constexpr float kMinScale = 0.01f;

// Seeds the engine from the random device on the first call only; later calls return it unchanged.
std::mt19937& SeededEngine(std::mt19937& engine, bool& seeded) {
    if (!seeded) {
        std::random_device device;
        engine.seed(device());
        seeded = true;
    }
    return engine;
}

// [a, b) from one 32-bit output, all in single precision.
float UniformReal(std::mt19937& engine, float a, float b) {
    const float unit = static_cast<float>(engine()) * 2.3283064365386963e-10f;  // 2^-32
    return a + (b - a) * unit;
}

// These two engines are seeded from the random device directly, not through NextEngineSeed, so a
// replaced seed source leaves explosions as they are. Launch values and the per-tick flicker draw
// from separate streams.
std::mt19937& StartEngine() {
    static std::mt19937 engine;
    static bool seeded = false;
    return SeededEngine(engine, seeded);
}

std::mt19937& FlickerEngine() {
    static std::mt19937 engine;
    static bool seeded = false;
    return SeededEngine(engine, seeded);
}

struct Rgb {
    float r, g, b;
};

// Per-channel emissive multipliers by PieceColor: 0 RED, 1 BLUE, 2 YELLOW, 3 GREEN. Any other
// code, such as NONE, gets 2, 2, 3.
Rgb VirusFlashFactors(int32_t color) {
    switch (color) {
        case 0: return {4.0f, 0.5f, 0.5f};
        case 1: return {0.5f, 2.0f, 5.0f};
        case 2: return {5.0f, 4.5f, 0.5f};
        case 3: return {0.5f, 5.0f, 1.0f};
        default: return {2.0f, 2.0f, 3.0f};
    }
}

// Virus size over t: it grows from 1 to 3 by t 0.15. It then wobbles through two sine periods
// while falling to about 1.5 by t 0.4, and shrinks to 0 at t 0.8. Past 0.8 the value goes below
// zero, and PoseExplodingPiece clamps it to 0.01.
float VirusScale(float t) {
    if (t < 0.15f) {
        const float k = t / 0.15f;
        return 2.0f * k * k + 1.0f;
    }
    if (t < 0.4f) {
        const float u = 4.0f * (t - 0.15f);
        return 0.3f * std::sin(u * kPiApprox * 4.0f) + 3.0f - 1.5f * u;
    }
    const float v = (t - 0.4f) / 0.4f;
    return 1.5f - 1.5f * v * v;
}

// Flash strength over t: it drops from 6 to 1 by t 0.15. It then pulses through four sine periods
// under an envelope fading from 3 to 0, and finally falls from 1 to 0 by t 0.8.
float VirusFlashStrength(float t) {
    if (t < 0.15f) return 5.0f * (1.0f - t / 0.15f) + 1.0f;
    if (t < 0.4f) {
        const float u = 4.0f * (t - 0.15f);
        return 3.0f * (1.0f - u) * (0.5f * std::sin(u * kPiApprox * 8.0f) + 0.5f) + 0.5f;
    }
    const float v = (t - 0.4f) / 0.4f;
    return 1.0f - v * v;
}

// Tumble about Y, then X at 0.7 of the angle, scaled uniformly, placed at the flight point.
void PoseExplodingPiece(GAME::Transform& transform, const GAME::ExplodingAnimation& anim, float t, float p) {
    auto& m = transform.matrix;
    const float d = anim.duration;
    // Each axis travels velocity × duration × p. Y also loses 5·p², so with vy 2 and duration 0.5
    // the piece ends 1 − 5 = 4 units below its start.
    m[12] = p * anim.velocity[0] * d + anim.startPosition[0];
    m[13] = anim.velocity[1] * p * d - 5.0f * p * p + anim.startPosition[1];
    m[14] = p * anim.velocity[2] * d + anim.startPosition[2];

    // The angle grows with the raw timer, not the eased p, so rotationSpeed is in radians per
    // second.
    const float a = anim.rotationSpeed * anim.timer;
    const float b = 0.7f * a;
    const float ry[16] = {std::cos(a), 0, std::sin(a), 0, 0, 1, 0, 0, -std::sin(a), 0, std::cos(a), 0, 0, 0, 0, 1};
    const float rx[16] = {1, 0, 0, 0, 0, std::cos(b), std::sin(b), 0, 0, -std::sin(b), std::cos(b), 0, 0, 0, 0, 1};
    float r[16];
    MultiplyMatrix(ry, rx, r);

    // Packets shrink linearly in p. The clamp keeps the scale at 0.01 or more, so the matrix never
    // collapses to zero.
    float s = anim.isVirus ? VirusScale(t) : 1.0f - p;
    if (s <= kMinScale) s = kMinScale;
    // Only the upper 3×3 block is rewritten, as rotation times scale. The translation row set
    // above and m[15] keep their values.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) m[row * 4 + col] = r[row * 4 + col] * s;
        m[row * 4 + 3] = 0.0f;
    }
}

void TintExplodingMeshes(entt::registry& registry, entt::entity piece, const GAME::ExplodingAnimation& anim, float t,
                         float p) {
    const auto* meshes = registry.try_get<UTIL::MeshCollection>(piece);
    if (!meshes) return;  // an invisible virus still flies and finishes, it just draws nothing
    const GAME::Transform& transform = registry.get<GAME::Transform>(piece);
    for (entt::entity mesh : meshes->meshEntities) {
        if (!registry.valid(mesh)) continue;
        auto* instance = registry.try_get<DRAW::GPUInstance>(mesh);
        if (!instance) continue;
        // Every mesh draws with the piece's matrix as it stands, so this tick's pose reaches the
        // GPU records here.
        instance->transform = transform.matrix;
        auto& emissive = instance->material.emissive;
        if (anim.isVirus) {
            const float f = VirusFlashStrength(t);
            const Rgb factors = VirusFlashFactors(anim.color);
            // Drawn anew for each mesh on each tick, so the glow flickers between 0.8 and 1.2 of
            // its strength.
            const float flicker = UniformReal(FlickerEngine(), 0.8f, 1.2f);
            emissive.x = f * factors.r * flicker;
            emissive.y = f * factors.g * flicker;
            emissive.z = f * factors.b * flicker;
        } else {
            // Scales what the previous tick left, so the glow dies away faster than the piece.
            emissive.x *= 1.0f - p;
            emissive.y *= 1.0f - p;
            emissive.z *= 1.0f - p;
        }
        registry.patch<DRAW::GPUInstance>(mesh);
    }
}

}  // namespace

void StartExplosion(entt::registry& registry, entt::entity piece) {
    // Does nothing for a dead entity or one without a Transform, because the flight starts from
    // the transform's translation.
    if (!registry.valid(piece) || !registry.all_of<GAME::Transform>(piece)) return;

    GAME::ExplodingAnimation anim;
    const auto* color = registry.try_get<GAME::PuzzleColor>(piece);
    // 4 is NONE for a piece without a colour; it gets the default flash factors.
    anim.color = color ? color->color : 4;
    anim.isVirus = registry.all_of<GAME::Virus>(piece);
    anim.duration = anim.isVirus ? kVirusDuration : kPacketDuration;
    const auto& matrix = registry.get<GAME::Transform>(piece).matrix;
    // Copies the translation row, elements 12 to 15, as the origin of the flight.
    for (int i = 0; i < 4; ++i) anim.startPosition[i] = matrix[12 + i];

    std::mt19937& engine = StartEngine();
    anim.velocity[0] = UniformReal(engine, -3.0f, 3.0f);
    // The +2 biases the launch upward, to a range of −1 to 5. X and Z span −3 to 3, and the tumble
    // rate spans −10 to 10.
    anim.velocity[1] = UniformReal(engine, -3.0f, 3.0f) + 2.0f;
    anim.velocity[2] = UniformReal(engine, -3.0f, 3.0f);
    anim.rotationSpeed = UniformReal(engine, -10.0f, 10.0f);

    const bool isVirus = anim.isVirus;
    const int32_t colorCode = anim.color;
    // Replacing restarts a piece that is already exploding, from timer 0 with new random values.
    registry.emplace_or_replace<GAME::ExplodingAnimation>(piece, anim);

    std::cout << "[Explosion] Started " << (isVirus ? "ELECTRICAL" : "PACKET") << " explosion for entity "
              << static_cast<uint32_t>(entt::to_integral(piece)) << " with color " << colorCode << std::endl;
    if (isVirus) {
        kSounds.Play(kSounds.explosionSound);
        std::cout << "[Sound] Playing virus explosion SFX" << std::endl;
    }
}

void UpdateExplosions(entt::registry& registry, float dt) {
    std::vector<entt::entity> finished;
    // Led by the animations, not by the mesh collections: a virus created without a model has
    // no collection, and it must still run out and be destroyed or its level never ends.
    for (entt::entity piece : registry.view<GAME::ExplodingAnimation, GAME::Transform>()) {
        auto& anim = registry.get<GAME::ExplodingAnimation>(piece);
        anim.timer += dt;
        // Once t reaches 1 the piece is only queued; it is neither posed nor tinted again.
        const float t = anim.timer / anim.duration;
        if (t >= 1.0f) {
            finished.push_back(piece);
            continue;
        }
        const float remaining = 1.0f - t;
        // Ease-out p = 1 − (1 − t)³: t 0.5 gives 0.875, so most of the flight and shrinking
        // happens early.
        const float p = 1.0f - remaining * remaining * remaining;

        PoseExplodingPiece(registry.get<GAME::Transform>(piece), anim, t, p);
        TintExplodingMeshes(registry, piece, anim, t, p);
        registry.patch<GAME::Transform>(piece);
    }

    // Pieces are collected first and destroyed after the loop, so the view does not change while
    // it is being walked.
    for (entt::entity piece : finished) {
        // Checked again in case the entity was destroyed after it was queued.
        if (!registry.valid(piece)) continue;
        std::cout << "[Explosion] Animation complete - destroying entity "
                  << static_cast<uint32_t>(entt::to_integral(piece)) << std::endl;
        DestroyWithMeshes(registry, piece);
    }
}
