// Explosions: how long a matched piece lives, what it looks like on the way, and that a
// piece without meshes still finishes.
#include "game/explosions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/grid.h"
#include "game/virus_seeding.h"
#include "game_test_world.h"

namespace {

// Builds a blue virus or data packet whose transform has a unit diagonal and a translation of (4,
// 1, -6). With meshes, it also gets a separate mesh entity with a grey emissive GPUInstance,
// linked through its MeshCollection.
entt::entity MakePiece(GameTestWorld& world, bool virus, bool withMeshes) {
    auto& registry = world.registry;
    const entt::entity piece = registry.create();
    if (virus)
        registry.emplace<GAME::Virus>(piece);
    else
        registry.emplace<GAME::DataPacket>(piece);
    registry.emplace<GAME::PuzzleColor>(piece, GAME::PuzzleColor{GAME::BLUE});
    GAME::Transform transform;
    // Steps of 5 reach indices 0, 5 and 10, the matrix's diagonal.
    for (int i = 0; i < 3; ++i) transform.matrix[i * 5] = 1.0f;
    transform.matrix[12] = 4.0f;
    transform.matrix[13] = 1.0f;
    transform.matrix[14] = -6.0f;
    // The fourth value is 1.55, not 1, so later checks can tell it was carried through and not
    // rewritten.
    transform.matrix[15] = 1.55f;
    registry.emplace<GAME::Transform>(piece, transform);
    if (withMeshes) {
        const entt::entity mesh = registry.create();
        DRAW::GPUInstance instance{};
        instance.material.emissive = {0.4f, 0.4f, 0.4f};
        registry.emplace<DRAW::GPUInstance>(mesh, instance);
        registry.emplace<UTIL::MeshCollection>(piece).meshEntities.push_back(mesh);
    }
    return piece;
}

// Number of UpdateExplosions calls at 1/30 s after which the piece is gone.
int CallsUntilDestroyed(GameTestWorld& world, entt::entity piece) {
    // Gives up after 100 calls, about 3.3 s, and returns -1. At 1/30 s a call, 24 calls make the
    // virus's 0.8 s and 15 make 0.5 s.
    for (int call = 1; call <= 100; ++call) {
        UpdateExplosions(world.registry, 1.0f / 30.0f);
        if (!world.registry.valid(piece)) return call;
    }
    return -1;
}

}  // namespace

// Each case gets a fresh world and captures stdout, so the log lines of one case cannot satisfy
// another. Only a virus is expected to log the sound line.
TEST(Explosions, VirusLastsTwentyFourTicksAndPacketHalfFifteenWithOrWithoutMeshes) {
    struct Case {
        bool virus;
        bool withMeshes;
        int calls;
    };
    for (const Case c : {Case{true, true, 24}, Case{false, true, 15}, Case{true, false, 24}, Case{false, false, 15}}) {
        GameTestWorld world;
        testing::internal::CaptureStdout();
        const entt::entity piece = MakePiece(world, c.virus, c.withMeshes);
        entt::entity mesh = entt::null;
        // The mesh handle is taken before the explosion, because the piece and its MeshCollection
        // are gone once it finishes.
        if (c.withMeshes) mesh = world.registry.get<UTIL::MeshCollection>(piece).meshEntities[0];
        StartExplosion(world.registry, piece);
        EXPECT_EQ(CallsUntilDestroyed(world, piece), c.calls) << "virus " << c.virus << " meshes " << c.withMeshes;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.virus ? "explosion for entity" : "[Explosion] Started PACKET"), std::string::npos);
        EXPECT_NE(out.find("[Explosion] Animation complete - destroying entity"), std::string::npos);
        EXPECT_EQ(out.find("[Sound] Playing virus explosion SFX") != std::string::npos, c.virus);
        if (c.withMeshes) { EXPECT_FALSE(world.registry.valid(mesh)) << "its meshes go with it"; }
    }
}

TEST(Explosions, VirusSwellsAndFlashesThenShrinks) {
    GameTestWorld world;
    testing::internal::CaptureStdout();
    const entt::entity piece = MakePiece(world, true, true);
    const entt::entity mesh = world.registry.get<UTIL::MeshCollection>(piece).meshEntities[0];
    StartExplosion(world.registry, piece);
    // Copied rather than referenced, so the values read are those set by StartExplosion alone.
    const auto anim = world.registry.get<GAME::ExplodingAnimation>(piece);
    EXPECT_FLOAT_EQ(anim.duration, 0.8f);
    EXPECT_FLOAT_EQ(anim.startPosition[0], 4.0f);
    EXPECT_FLOAT_EQ(anim.startPosition[3], 1.55f);
    // The upward speed is checked only against the range [-1, 5).
    EXPECT_GE(anim.velocity[1], -1.0f);
    EXPECT_LT(anim.velocity[1], 5.0f);
    EXPECT_EQ(anim.color, GAME::BLUE);

    UpdateExplosions(world.registry, 0.001f);  // t close to 0: scale 1, strength about 6
    const auto& transform = world.registry.get<GAME::Transform>(piece).matrix;
    // The scale is the length of the matrix's first column, entries 0 to 2.
    const float scale =
        std::sqrt(transform[0] * transform[0] + transform[1] * transform[1] + transform[2] * transform[2]);
    EXPECT_NEAR(scale, 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(transform[15], 1.55f) << "the translation's fourth value stays";
    const auto& instance = world.registry.get<DRAW::GPUInstance>(mesh);
    EXPECT_EQ(instance.transform, transform);
    // Blue factors (0.5, 2, 5) at strength ~6 with a flicker in [0.8, 1.2).
    EXPECT_GT(instance.material.emissive.z, 5.0f * 5.9f * 0.8f);
    EXPECT_LT(instance.material.emissive.z, 5.0f * 6.0f * 1.2f);

    // The same transform reference from above is read again after this step.
    UpdateExplosions(world.registry, 0.319f);  // t = 0.4: scale 1.5
    const float later =
        std::sqrt(transform[0] * transform[0] + transform[1] * transform[1] + transform[2] * transform[2]);
    EXPECT_NEAR(later, 1.5f, 0.01f);
    // Ends the capture begun at the top; its text is not checked here.
    testing::internal::GetCapturedStdout();
}

// Without a Transform, StartExplosion logs nothing and adds no ExplodingAnimation.
TEST(Explosions, PieceWithoutTransformGetsNone) {
    GameTestWorld world;
    const entt::entity piece = world.registry.create();
    world.registry.emplace<GAME::Virus>(piece);
    testing::internal::CaptureStdout();
    StartExplosion(world.registry, piece);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(world.registry.all_of<GAME::ExplodingAnimation>(piece));
}
