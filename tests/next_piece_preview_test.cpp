/*
 * Checks the next-piece preview and two helpers it rests on: the mapping from random-engine output
 * to a colour index, and the 4x4 matrix product. The preview tests run on the GameBoardTest
 * fixture, which supplies a registry, a board and a captured console. The preview component sits
 * on the entity that CurrentPreviewEntity returns, and its two model entities are destroyed and
 * rebuilt whenever a spawned packet consumes it. The tests follow a preview through creation,
 * consumption, a missing Virus model and the per-tick spin, judging each step by components,
 * matrices and "[NextPiece]" console lines.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/matrix_math.h"
#include "game/next_piece_preview.h"
#include "game/packet_spawn.h"
#include "support/game_board_fixture.h"

namespace {

using gametest::GameBoardTest;

// Each pair of cases sits on the two sides of a quarter boundary of the 32-bit range, so the
// colour is the output divided by 2^30; for example (1u << 31) - 1 gives 1 and 1u << 31 gives 2.
TEST(RandomPieceColor, TheTopTwoBitsOfTheEngineOutputPickTheColour) {
    const std::pair<uint32_t, int32_t> cases[] = {
        {0u, 0},       {(1u << 30) - 1, 0},      {1u << 30, 1},        {(1u << 31) - 1, 1},
        {1u << 31, 2}, {3u * (1u << 30) - 1, 2}, {3u * (1u << 30), 3}, {0xFFFFFFFFu, 3},
    };
    for (auto [output, color] : cases) EXPECT_EQ(PieceColorFromEngineOutput(output), color) << output;
    // The real engine's output is not known here, so 64 draws can only show that every result
    // stays within 0..3.
    for (int i = 0; i < 64; ++i) {
        const int32_t color = RandomPieceColor();
        EXPECT_GE(color, 0);
        EXPECT_LE(color, 3);
    }
}

TEST(MultiplyMatrix, IdentityKeepsAMatrixAndARotationKeepsTheTranslationRow) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float b[16];
    for (int i = 0; i < 16; ++i) b[i] = static_cast<float>(i) * 0.5f - 3.0f;
    float out[16];
    // Multiplying by the identity on the left must leave every one of the sixteen elements of b
    // unchanged.
    EXPECT_TRUE(MultiplyMatrix(identity, b, out));
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], b[i]);

    const float c = std::cos(0.7f), s = std::sin(0.7f);
    // This is a turn about the vertical axis by 0.7 radians, stored row by row, with only elements
    // 0, 2, 8 and 10 holding the sine and cosine.
    const float rotation[16] = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
    const float placed[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 15, 25, -5, 1};
    // The rotation's last row is (0,0,0,1), so the product's last row copies placed's translation
    // (15,25,-5,1); out[0] = c*2 and out[2] = s*2 come from the scale 2 in placed's diagonal.
    MultiplyMatrix(rotation, placed, out);
    for (int i = 12; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], placed[i]);
    EXPECT_FLOAT_EQ(out[0], 2 * c);
    EXPECT_FLOAT_EQ(out[2], 2 * s);

    // Row vectors: A x B applies A first. A translation then a scale moves the offset too.
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // In row-vector form, translate times scale runs the offset (1,2,3) through the scale, which
    // gives (2,4,6); the test checks 2 and 6.
    MultiplyMatrix(translate, scale, out);
    EXPECT_FLOAT_EQ(out[12], 2.0f);
    EXPECT_FLOAT_EQ(out[14], 6.0f);
}

TEST_F(GameBoardTest, TheFirstPacketTakesTheInitialColoursAndThePreviewIsRenewed) {
    GAME::Grid& grid = EmptyBoard(16, 8);
    // The preview has to exist before the snapshot, because SpawnNextPacket consumes it.
    InitNextPiecePreview(registry);
    const entt::entity previewEntity = CurrentPreviewEntity(registry);
    // The snapshot is a copy, not a reference, so the old model entity ids can still be checked
    // after the component is renewed.
    const auto first = registry.get<GAME::NextPiecePreview>(previewEntity);
    ASSERT_TRUE(SpawnNextPacket(registry, grid));
    const auto renewed = registry.get<GAME::NextPiecePreview>(previewEntity);

    const auto lines = console.LinesStartingWith("[NextPiece]");
    // Exactly three preview lines must appear, in the order initialise, consume, generate; a
    // fourth would mean the spawn made an extra preview.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string("[NextPiece] Initialized with preview: ") + ColorName(first.leftColor) + " + " +
                            ColorName(first.rightColor));
    EXPECT_EQ(lines[1], "[NextPiece] Consumed preview - generating next");
    EXPECT_EQ(lines[2], std::string("[NextPiece] Generated NEW preview: ") + ColorName(renewed.leftColor) + " + " +
                            ColorName(renewed.rightColor));

    // The old models went; the new ones stand at the fixed places in the renewed colours.
    EXPECT_FALSE(registry.valid(first.leftPreview));
    EXPECT_FALSE(registry.valid(first.rightPreview));
    // The left model stands at x 15 and the right at x 17; both sit at y 25 and z -5.
    for (auto [model, x] : {std::pair{renewed.leftPreview, 15.0f}, std::pair{renewed.rightPreview, 17.0f}}) {
        ASSERT_TRUE(registry.valid(model));
        const auto& matrix = registry.get<GAME::Transform>(model).matrix;
        EXPECT_FLOAT_EQ(matrix[12], x);
        EXPECT_FLOAT_EQ(matrix[13], 25.0f);
        EXPECT_FLOAT_EQ(matrix[14], -5.0f);
        const auto& meshes = registry.get<UTIL::MeshCollection>(model).meshEntities;
        ASSERT_EQ(meshes.size(), 1u);
        // The model has a single drawn mesh, and 0.4 in its instance's first matrix element shows
        // the model's scale reaches what is drawn.
        EXPECT_FLOAT_EQ(registry.get<DRAW::GPUInstance>(meshes[0]).transform[0], 0.4f);
        // The preview models carry none of the board's piece components, so the board and virus
        // logic does not count them.
        EXPECT_FALSE((registry.any_of<GAME::PuzzleColor, GAME::GridCell, GAME::Virus>(model)));
    }
}

TEST_F(GameBoardTest, ColourNamesOfThePreviewLines) {
    const std::pair<int32_t, const char*> names[] = {{0, "RED"},   {1, "BLUE"},    {2, "YELLOW"},
                                                     {3, "GREEN"}, {4, "UNKNOWN"}, {-1, "UNKNOWN"}};
    // Both an index past the end (4) and a negative one (-1) fall back to "UNKNOWN".
    for (auto [color, name] : names) EXPECT_STREQ(ColorName(color), name);
}

TEST_F(GameBoardTest, ConsumingWithoutAPreviewHandsOutFreshColoursAndCreatesOne) {
    int32_t left = -1, right = -1;
    // No preview exists yet, so ConsumePreview has to make the colours itself and leave a preview
    // behind for the next call.
    ConsumePreview(registry, left, right);
    EXPECT_GE(left, 0);
    EXPECT_LE(right, 3);
    EXPECT_NE(CurrentPreviewEntity(registry), entt::entity{entt::null});
    // Only the initialise line appears; because nothing was consumed, "Consumed" must not be
    // logged.
    EXPECT_EQ(console.LinesStartingWith("[NextPiece] Initialized with preview: ").size(), 1u);
    EXPECT_FALSE(console.Contains("Consumed"));
}

TEST_F(GameBoardTest, WithoutAVirusModelThePreviewHasColoursButNoModels) {
    RemoveModel("Virus");
    InitNextPiecePreview(registry);
    const auto& preview = registry.get<GAME::NextPiecePreview>(CurrentPreviewEntity(registry));
    EXPECT_EQ(preview.leftPreview, entt::entity{entt::null});
    EXPECT_EQ(preview.rightPreview, entt::entity{entt::null});
    // The warning appears once for each of the two halves, and the colours are still chosen
    // without models.
    EXPECT_EQ(console.LinesStartingWith("[NextPiece] Warning: Could not find Virus model").size(), 2u);
    EXPECT_LE(preview.leftColor, 3);
    // Both calls run with null model entities; the test passes as long as they return.
    UpdatePreviewSpin(registry);  // nothing to turn, nothing breaks
    RegeneratePreview(registry);
}

// The spin turns each model from its upright pose by an absolute angle, and the model's
// Transform carries the turn, so the copy into the drawn instances each tick shows it.
TEST_F(GameBoardTest, TheSpinTurnsThePreviewModelsInPlaceVisibly) {
    InitNextPiecePreview(registry);
    const auto preview = registry.get<GAME::NextPiecePreview>(CurrentPreviewEntity(registry));
    // UpdatePreviewSpin reads this DeltaTime from the context, so each call adds 0.5 to
    // previewSpinTime.
    registry.ctx().insert_or_assign(UTIL::DeltaTime{0.5});
    const entt::entity mesh = registry.get<UTIL::MeshCollection>(preview.rightPreview).meshEntities[0];
    for (int tick = 0; tick < 3; ++tick) {
        // previewSpinTime is global and may carry time over from earlier tests, so only the step
        // is checked and never an absolute start.
        const float before = previewSpinTime;
        UpdatePreviewSpin(registry);
        EXPECT_FLOAT_EQ(previewSpinTime, before + 0.5f);
        // The angle is half the accumulated time; if it started at 0, the first tick gives 0.5 s
        // and so 0.25 radians.
        const float angle = previewSpinTime * 0.5f;
        const auto& model = registry.get<GAME::Transform>(preview.rightPreview).matrix;
        const auto& instance = registry.get<DRAW::GPUInstance>(mesh).transform;
        EXPECT_NEAR(model[0], std::cos(angle), 1e-5);
        EXPECT_NEAR(model[2], std::sin(angle), 1e-5);
        EXPECT_NEAR(model[8], -std::sin(angle), 1e-5);
        EXPECT_FLOAT_EQ(model[5], 1.0f);
        EXPECT_FLOAT_EQ(model[12], 17.0f);
        EXPECT_FLOAT_EQ(model[13], 25.0f);
        EXPECT_FLOAT_EQ(model[14], -5.0f);
        EXPECT_FLOAT_EQ(model[15], 1.0f);
        // Right after each spin the drawn instance must equal the model's matrix, element for
        // element.
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(instance[i], model[i]);
        // What the tick's copy into the instances does between two spins.
        registry.get<DRAW::GPUInstance>(mesh).transform = model;
    }
}

}  // namespace
