// The player's mask flash: its glow over time and the emissive colours it gives back.
#include <gtest/gtest.h>

#include "game/player.h"
#include "game_test_world.h"

namespace {

// Builds the game entities and keeps the first mesh entity of the player's mesh collection; at(0)
// throws when the collection is empty.
struct PlayerWorld : GameTestWorld {
    entt::entity mesh = entt::null;
    PlayerWorld() {
        InitGameEntities(registry);
        auto players = registry.view<GAME::Player>();
        mesh = registry.get<UTIL::MeshCollection>(*players.begin()).meshEntities.at(0);
    }
    // The mesh's current emissive colour, read from its GPU instance on each call.
    H2B::VECTOR Emissive() { return registry.get<DRAW::GPUInstance>(mesh).material.emissive; }
};

}  // namespace

TEST(MaskFlash, PlayerIsACopyOfTheConfiguredModelAndTheLevelIsHidden) {
    PlayerWorld world;
    const auto& models = world.registry.ctx().get<UTIL::ModelManager>().models;
    // The mesh the model manager holds for PlayerModel, which the player is expected to copy
    // rather than reuse.
    const entt::entity source = models.at("PlayerModel").meshEntities.at(0);
    EXPECT_NE(world.mesh, source);
    EXPECT_FALSE(world.registry.all_of<DRAW::DoNotRender>(world.mesh));
    EXPECT_TRUE(world.registry.all_of<DRAW::DoNotRender>(source));
    EXPECT_TRUE(world.registry.all_of<GAME::MainMenu>(world.manager));
    const auto player = *world.registry.view<GAME::Player>().begin();
    EXPECT_EQ(world.registry.get<GAME::Health>(player).hitpoints, 3);
    // The player's transform starts as the source mesh's transform.
    EXPECT_EQ(world.registry.get<GAME::Transform>(player).matrix,
              world.registry.get<DRAW::GPUInstance>(source).transform);
}

TEST(MaskFlash, ANewGameShowsTheLevelButNotThePlayerModelUnderThePlayersCopies) {
    PlayerWorld world;
    testing::internal::CaptureStdout();
    world.Play();
    // Only discards what Play printed.
    testing::internal::GetCapturedStdout();
    const auto& models = world.registry.ctx().get<UTIL::ModelManager>().models;
    EXPECT_TRUE(world.registry.all_of<DRAW::DoNotRender>(models.at("PlayerModel").meshEntities.at(0)));
    EXPECT_FALSE(world.registry.all_of<DRAW::DoNotRender>(models.at("Virus").meshEntities.at(0)));
    EXPECT_FALSE(world.registry.all_of<DRAW::DoNotRender>(world.mesh));
}

TEST(MaskFlash, GlowsInTheVirusColourAndRestoresTheOwnColourAfterPointFourSeconds) {
    PlayerWorld world;
    const H2B::VECTOR own = world.Emissive();
    testing::internal::CaptureStdout();
    TriggerMaskFlash(world.registry, GAME::BLUE, 0.4f);
    for (int i = 0; i < 4; ++i) UpdateMaskFlash(world.registry, 0.01f);  // t = 0.1: peak 3.5
    // Blue adds 4.0 × 3.5 = 14 to z and 1.5 × 3.5 = 5.25 to y on top of the mesh's own emissive.
    EXPECT_NEAR(world.Emissive().z, 4.0f * 3.5f + own.z, 0.05f);
    EXPECT_NEAR(world.Emissive().y, 1.5f * 3.5f + own.y, 0.05f);
    // 4 + 35 steps of 0.01 make 0.39 s, still short of the 0.4 s duration.
    for (int i = 0; i < 35; ++i) UpdateMaskFlash(world.registry, 0.01f);  // t = 0.39
    const std::string before = testing::internal::GetCapturedStdout();
    EXPECT_EQ(before.find("Flash complete"), std::string::npos);
    testing::internal::CaptureStdout();
    // Brings the time to 0.401 s, past the duration, so the flash completes on this step and
    // restores the colours.
    UpdateMaskFlash(world.registry, 0.011f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[PlayerMaskFlash] Flash complete\n");
    EXPECT_FLOAT_EQ(world.Emissive().x, own.x);
    EXPECT_FLOAT_EQ(world.Emissive().z, own.z);
    // The stored originals are emptied once the flash completes.
    EXPECT_TRUE(maskFlashOriginals.empty());
}

TEST(MaskFlash, ASecondFlashDuringTheFirstKeepsTheUntintedColours) {
    PlayerWorld world;
    const H2B::VECTOR own = world.Emissive();
    testing::internal::CaptureStdout();
    TriggerMaskFlash(world.registry, GAME::RED, 0.4f);
    for (int i = 0; i < 10; ++i) UpdateMaskFlash(world.registry, 0.01f);
    EXPECT_GT(world.Emissive().x, own.x + 1.0f);
    // The second flash starts at 0.1 s; 41 more steps reach 0.51 s, past its end at 0.5 s.
    TriggerMaskFlash(world.registry, GAME::GREEN, 0.4f);
    for (int i = 0; i < 41; ++i) UpdateMaskFlash(world.registry, 0.01f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[PlayerMaskFlash] Stored 1 player mesh emissive values"), std::string::npos);
    // Back to the untinted colour, not the red-tinted one, so the second trigger did not overwrite
    // the stored originals.
    EXPECT_FLOAT_EQ(world.Emissive().x, own.x);
    EXPECT_FLOAT_EQ(world.Emissive().y, own.y);
    EXPECT_EQ(world.CountOf<GAME::PlayerMaskFlash>(), 1u) << "one flash entity, reused";
}

TEST(MaskFlash, AnUnknownPlayerModelGivesAnInvisiblePlayerAndTheFlashStillCompletes) {
    std::string ini = kSmallGameIni;
    // "model=PlayerModel" is 17 characters, so exactly that key is swapped.
    ini.replace(ini.find("model=PlayerModel"), 17, "model=NoSuchModel");
    GameTestWorld world(ini);
    InitGameEntities(world.registry);
    const auto player = *world.registry.view<GAME::Player>().begin();
    EXPECT_TRUE(world.registry.get<UTIL::MeshCollection>(player).meshEntities.empty());
    // With no meshes the player keeps a default transform.
    EXPECT_EQ(world.registry.get<GAME::Transform>(player).matrix, GAME::Transform{}.matrix);
    // The unknown name still ends up with an entry in the model manager.
    EXPECT_EQ(world.registry.ctx().get<UTIL::ModelManager>().models.count("NoSuchModel"), 1u);

    testing::internal::CaptureStdout();
    TriggerMaskFlash(world.registry, 7, 0.4f);
    for (int i = 0; i < 41; ++i) UpdateMaskFlash(world.registry, 0.01f);
    const std::string out = testing::internal::GetCapturedStdout();
    // No meshes are found or stored, and the flash still runs to completion.
    EXPECT_NE(
        out.find("[PlayerMaskFlash] Found 0 player meshes\n[PlayerMaskFlash] Stored 0 player mesh emissive values\n"),
        std::string::npos);
    EXPECT_NE(out.find("[PlayerMaskFlash] Flash complete"), std::string::npos);
}
