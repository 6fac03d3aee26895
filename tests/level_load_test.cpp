// The start-up load through the level connector: console lines, the level log, failures that
// leave an empty store, and the project's own level and models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UTIL.h"
#include "level/h2b_reader.h"
#include "level/level_file.h"
#include "level/level_systems.h"
#include "level_test_support.h"

using level_test::TempFolder;
using level_test::WorkingFolder;

namespace {

// The three texts one load leaves: standard output, standard error, and the whole of
// CPULevelLog.txt read after it, which also holds the lines of any earlier load in the same
// folder.
struct LoadOutput {
    std::string out, err, log;
};

// Emplaces DRAW::CPULevel inside folder, as the application set-up does.
LoadOutput LoadInside(const TempFolder& folder, entt::registry& registry, entt::entity entity,
                      const std::string& levelFile, const std::string& modelPath) {
    // The level and model paths are relative, so they resolve inside the test's own folder, and
    // the log file is written there; the previous working folder comes back when this function
    // returns.
    WorkingFolder inside(folder.path());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Emplacing the component starts the load through the systems ConnectLevelSystems connected,
    // so everything the load prints falls between the captures around this line.
    registry.emplace_or_replace<DRAW::CPULevel>(entity, DRAW::CPULevel{levelFile, modelPath, {}});
    LoadOutput output;
    output.out = testing::internal::GetCapturedStdout();
    output.err = testing::internal::GetCapturedStderr();
    output.log = level_test::ReadText("CPULevelLog.txt");
    return output;
}

// One mesh entity with an identity matrix and the eight corners of the unit cube; corner 0 is the
// low corner (0,0,0) and corner 6 the high one (1,1,1), which the expected Boundary line reports
// as Left 0 Right 1 Bottom 0 Top 1 Near 0 Far 1.
const char* const kOneModel = R"({"entities":[{"name":"Box.001","matrix":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],
  "is_mesh":true,"bounds":[[0,0,0],[1,0,0],[1,1,0],[0,1,0],[0,0,1],[1,0,1],[1,1,1],[0,1,1]]}]})";

}  // namespace

TEST(LevelLoad, ASuccessfulLoadReportsAndLogs) {
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / "Models");
    level_test::WriteText(folder / "level.json", kOneModel);
    level_test::WriteBytes(folder / "Models/Box.h2b", level_test::TriangleModel(1).Bytes());
    entt::registry registry;
    ConnectLevelSystems(registry);
    ConnectLevelSystems(registry);  // connected once whatever the number of runs
    entt::entity app = registry.create();

    LoadOutput output = LoadInside(folder, registry, app, "level.json", "Models");
    EXPECT_EQ(output.err, "");
    // Each text appears once; had the second connection taken effect, the load would run twice and
    // this exact list would not match.
    const char* const texts[] = {
        "[EVENT]\tLOADING GAME LEVEL [DATA ORIENTED]",
        "[MESSAGE]\tBegin Reading Game Level Text File.",
        "[MESSAGE]\tBox.h2b",
        "[INFO]\tBoundary: Left 0.000000 Right 1.000000 Bottom 0.000000 Top 1.000000 Near 0.000000 Far 1.000000",
        "[MESSAGE]\tGame Level File Reading Complete.",
        "[MESSAGE]\tBegin Importing .H2B File Data.",
        "[INFO]\tH2B Imported: Box.h2b",
        "[MESSAGE]\tImporting of .H2B File Data Complete.",
        "[EVENT]\tGAME LEVEL WAS LOADED TO CPU [DATA ORIENTED]",
    };
    std::vector<std::string> expected(std::begin(texts), std::end(texts));
    // The log file ends its lines with "\r\n" while the console ends them with "\n", and LogTexts
    // checks and strips the timestamp and thread prefix of each line before comparing.
    EXPECT_EQ(level_test::LogTexts(output.log, "\r\n"), expected);
    const std::string success = "Successfully loaded level.\n";
    // Checked first so that a short output fails here; otherwise the subtraction below would wrap
    // around and substr would throw.
    ASSERT_GE(output.out.size(), success.size());
    EXPECT_EQ(output.out.substr(output.out.size() - success.size()), success);
    // Standard output carries the same log lines as the file, followed by the success line as its
    // last line.
    EXPECT_EQ(level_test::LogTexts(output.out.substr(0, output.out.size() - success.size()), "\n"), expected);

    const CPULevelData& store = registry.get<DRAW::CPULevel>(app).levelData;
    ASSERT_EQ(store.objects.size(), 1u);
    // The name is a C string, so it is compared by content.
    EXPECT_STREQ(store.objects[0].name, "Box.001");

    // A second load appends to the log; loading into a filled store starts from an empty one.
    level_test::WriteText(folder / "level.json", "{}");
    // A fresh entity keeps the store of app untouched by this load.
    LoadOutput again = LoadInside(folder, registry, registry.create(), "level.json", "Models");
    // rfind at position 0 returns 0 only when the new log starts with the whole first log, so the
    // file was appended to, not truncated.
    EXPECT_EQ(again.log.rfind(output.log, 0), 0u);
    EXPECT_GT(again.log.size(), output.log.size());
    CPULevelData& filled = registry.get<DRAW::CPULevel>(app).levelData;
    {
        // The inner scope restores the working folder before the checks that follow.
        WorkingFolder inside(folder.path());
        // Loading the empty level straight into app's filled store succeeds; the arrays below then
        // show the store was cleared before filling.
        ASSERT_TRUE(LoadLevel(filled, "level.json", "Models", GW::SYSTEM::GLog{}));
    }
    EXPECT_TRUE(filled.objects.empty());
    EXPECT_TRUE(filled.vertices.empty());
    EXPECT_TRUE(filled.internedStrings.empty());
}

TEST(LevelLoad, FailuresGoToStandardErrorAndLeaveTheStoreEmpty) {
    TempFolder folder;
    // Truncated JSON, which cannot be parsed.
    level_test::WriteText(folder / "broken.json", "{\"entities\":[{\"name\":");
    // Parses, but entities is an object rather than an array.
    level_test::WriteText(folder / "objects.json", "{\"entities\":{\"name\":\"A\"}}");
    entt::registry registry;
    ConnectLevelSystems(registry);
    // The three failure kinds in turn: no file, a parse error, and the wrong shape.
    for (const char* file : {"missing.json", "broken.json", "objects.json"}) {
        SCOPED_TRACE(file);
        entt::entity app = registry.create();
        LoadOutput output = LoadInside(folder, registry, app, file, "Models");
        // Standard error gets exactly this one line, and the success line never appears.
        EXPECT_EQ(output.err, "Failed to load level.\n");
        EXPECT_EQ(output.out.find("Successfully"), std::string::npos);
        EXPECT_NE(output.out.find("[ERROR]\tFatal error reading game level, aborting level load.\n"),
                  std::string::npos);
        const CPULevelData& store = registry.get<DRAW::CPULevel>(app).levelData;
        EXPECT_TRUE(store.objects.empty());
        EXPECT_TRUE(store.internedStrings.empty());
        EXPECT_TRUE(store.transforms.empty());
    }
    // A separate load, on a fresh entity, to check the not-found line that only the missing file
    // produces.
    LoadOutput missing = LoadInside(folder, registry, registry.create(), "missing.json", "Models");
    EXPECT_NE(missing.out.find("[ERROR]\tGame level not found: missing.json\n"), std::string::npos);

    // The game goes on: an empty level still uploads its manager and empty arrays.
    entt::entity app = registry.create();
    // A failed load, after which the model manager is placed in the context before GPULevel, the
    // same order LoadStagedLevel uses.
    LoadInside(folder, registry, app, "missing.json", "Models");
    registry.ctx().emplace<UTIL::ModelManager>();
    registry.emplace<DRAW::GPULevel>(app);
    // None of the failed loads above made a game manager, so the one counted here comes from this
    // GPULevel emplace.
    EXPECT_EQ(registry.view<GAME::GameManager>().size(), 1u);
    // The upload still gives the entity its vertex array, empty.
    EXPECT_TRUE(registry.get<std::vector<H2B::VERTEX>>(app).empty());
}

TEST(LevelLoad, AMissingMeshFileIsLoggedAndTheLoadSucceeds) {
    TempFolder folder;
    level_test::WriteText(folder / "level.json", kOneModel);
    entt::registry registry;
    ConnectLevelSystems(registry);
    // No Models folder exists here, so Box.h2b is missing; that is logged as an error and a
    // warning, yet the load still reports success and writes nothing to standard error.
    LoadOutput output = LoadInside(folder, registry, registry.create(), "level.json", "Models");
    EXPECT_NE(output.out.find("[ERROR]\tH2B Not Found: Models/Box.h2b\n"), std::string::npos);
    EXPECT_NE(output.out.find("[WARNING]\tLoading will continue but model(s) are missing.\n"), std::string::npos);
    EXPECT_NE(output.out.find("Successfully loaded level.\n"), std::string::npos);
    EXPECT_EQ(output.err, "");
}

// ---- The game's own level and models, as the build stages them ----

namespace {

// The game's folder, from the VEXBANE_GAME_DIR definition; the level file and models are read from
// under it.
const std::string kGameDir = VEXBANE_GAME_DIR;

// One staged start-up, filled in place by LoadStagedLevel; upload holds what the GPULevel emplace
// printed.
struct StagedLevel {
    entt::registry registry;
    entt::entity app = entt::null;
    LoadOutput load;
    std::string upload;
};

// Order: connect both system sets, run the CPU load inside bin, put the model manager in the
// context, then emplace GPULevel while capturing its output.
void LoadStagedLevel(StagedLevel& level, const TempFolder& bin) {
    ConnectLevelSystems(level.registry);
    ConnectMeshCollectionSystems(level.registry);
    level.app = level.registry.create();
    level.load = LoadInside(bin, level.registry, level.app, kGameDir + "/Levels/GameLevel.json", kGameDir + "/Models");
    level.registry.ctx().emplace<UTIL::ModelManager>();
    testing::internal::CaptureStdout();
    level.registry.emplace<DRAW::GPULevel>(level.app);
    level.upload = testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(GameLevelAssets, StartUpLoadsEveryModelOfTheGame) {
    TempFolder bin;
    StagedLevel level;
    LoadStagedLevel(level, bin);
    EXPECT_EQ(level.load.err, "");
    // Streams the whole load output when the check fails, so the missing file names show.
    EXPECT_EQ(level.load.out.find("H2B Not Found"), std::string::npos) << level.load.out;
    EXPECT_NE(level.load.out.find("Successfully loaded level.\n"), std::string::npos);

    const char* const objects[] = {
        "Floor",       "Backdrop",   "BoardFrame.Left", "BoardFrame.Right",  "BoardFrame.Bottom",
        "PlayerModel", "DataPacket", "Virus",           "PlayerModelDisplay"};
    const UTIL::ModelManager& models = level.registry.ctx().get<UTIL::ModelManager>();
    // Exactly these nine models, no more.
    EXPECT_EQ(models.models.size(), std::size(objects));
    for (const char* name : objects) {
        SCOPED_TRACE(name);
        ASSERT_EQ(models.models.count(name), 1u);
        const UTIL::ModelEntry& entry = models.models.at(name);
        ASSERT_FALSE(entry.meshEntities.empty());
        std::string line = "Added model '" + std::string(name) + "' to ModelManager with " +
                           std::to_string(entry.meshEntities.size()) + " meshes\n";
        EXPECT_NE(level.upload.find(line), std::string::npos);
        // DataPacket, Virus, and both names starting with PlayerModel are expected to carry
        // DoNotRender; every other model's meshes are drawn.
        bool isTemplate = std::string(name) == "DataPacket" || std::string(name) == "Virus" ||
                          std::string(name).rfind("PlayerModel", 0) == 0;
        for (entt::entity mesh : entry.meshEntities) {
            EXPECT_TRUE((level.registry.all_of<DRAW::GeometryData, DRAW::GPUInstance>(mesh)));
            EXPECT_EQ(level.registry.all_of<DRAW::DoNotRender>(mesh), isTemplate);
        }
    }
    // The upload prints exactly one line per model, so its newlines count the "Added model" lines;
    // the cast matches the signed type std::count returns.
    EXPECT_EQ(std::count(level.upload.begin(), level.upload.end(), '\n'), static_cast<long>(std::size(objects)));
    EXPECT_EQ(level.registry.view<GAME::GameManager>().size(), 1u);
    EXPECT_EQ(level.registry.view<GAME::Obstacle>().size(), 3u);  // the three frame bars
    EXPECT_EQ(level.registry.view<GAME::Collidable>().size(), 3u);
    // The "]\t" ahead of the text is the end of the log's timestamp and thread prefix.
    EXPECT_NE(level.load.log.find("]\t[EVENT]\tGAME LEVEL WAS LOADED TO CPU [DATA ORIENTED]\r\n"), std::string::npos);
}

TEST(GameLevelAssets, BoundsInTheLevelFileMatchTheMeshes) {
    TempFolder folder;
    LevelFileModelTable table;
    ASSERT_TRUE(ReadLevelFile(kGameDir + "/Levels/GameLevel.json", table, GW::SYSTEM::GLog{}));
    // The table is keyed by model file name, as the path on the next lines shows.
    ASSERT_EQ(table.size(), 7u);
    for (const auto& [key, model] : table) {
        SCOPED_TRACE(key);
        H2BReader reader;
        ASSERT_TRUE(ParseH2BFile(reader, kGameDir + "/Models/" + key));
        // Starting from ±1e9 lets the first vertex set both the low and the high value on each
        // axis.
        std::array<float, 3> low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
        for (const H2B::VERTEX& vertex : reader.vertices) {
            const float p[3] = {vertex.position.x, vertex.position.y, vertex.position.z};
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], p[axis]);
                high[axis] = std::max(high[axis], p[axis]);
            }
        }
        for (int axis = 0; axis < 3; ++axis) {
            // As in kOneModel, corner 0 of the bounds is the low corner and corner 6 the high one;
            // each must lie within 0.03 of the mesh's extent.
            EXPECT_NEAR(model.bounds[0][axis], low[axis], 0.03f) << "axis " << axis;
            EXPECT_NEAR(model.bounds[6][axis], high[axis], 0.03f) << "axis " << axis;
        }
    }
}

// The pipeline culls triangles that appear counter-clockwise in the framebuffer. Project every
// triangle of the drawn level and of a piece in a cell through the game's camera and projection:
// each one that faces the camera must come out clockwise, each one facing away counter-clockwise.
TEST(GameLevelAssets, TrianglesFacingTheCameraAreClockwiseOnScreen) {
    TempFolder bin;
    StagedLevel level;
    LoadStagedLevel(level, bin);
    const CPULevelData& store = level.registry.get<DRAW::CPULevel>(level.app).levelData;

    const float eye[3] = {0, 32, 0};
    // s is 1/tan of half the 75° field of view, about 1/tan(37.5°) ≈ 1.303; 0.017453292 converts
    // degrees to radians, and aspect is 1280/720 ≈ 1.778.
    const float s = 1.0f / std::tan(75.0f * 0.017453292f * 0.5f), aspect = 1280.0f / 720.0f;
    struct Screen {
        float x, y;
    };
    auto project = [&](const std::array<float, 16>& world, const H2B::VECTOR& p) {
        float w4[4];
        // The point is multiplied as a row vector by a row-major matrix, so elements 12 to 14 are
        // the translation and element 15 is w.
        for (int c = 0; c < 4; ++c) w4[c] = p.x * world[c] + p.y * world[4 + c] + p.z * world[8 + c] + world[12 + c];
        float x = w4[0] / w4[3], y = w4[1] / w4[3], z = w4[2] / w4[3];
        // View of the camera above the board: right +x, up +z, forward -y.
        float vx = x - eye[0], vy = z - eye[2], vz = eye[1] - y;
        // y is negated because the framebuffer's y grows downward; clipW is the depth along
        // forward. Example: world (0,0,0) gives vx 0, vy 0, vz 32, which lands at the screen
        // centre (640, 360).
        float clipX = vx * s / aspect, clipY = -vy * s, clipW = vz;
        return Screen{(clipX / clipW + 1) * 640.0f, (clipY / clipW + 1) * 360.0f};
    };
    // Walks every triangle of every mesh of one model: index positions count from the model's
    // indexStart plus the mesh's indexOffset, and each index is relative to the model's
    // vertexStart.
    auto checkModel = [&](const DRAW::LevelModel& model, const std::array<float, 16>& world, const std::string& what) {
        int facing = 0;
        for (uint32_t k = 0; k < model.meshCount; ++k) {
            const H2B::MESH& mesh = store.meshes[model.meshStart + k];
            for (uint32_t i = 0; i < mesh.drawInfo.indexCount; i += 3) {
                uint32_t at = model.indexStart + mesh.drawInfo.indexOffset + i;
                H2B::VECTOR p[3];
                Screen q[3];
                for (int v = 0; v < 3; ++v) {
                    p[v] = store.vertices[model.vertexStart + store.indices[at + v]].position;
                    q[v] = project(world, p[v]);
                }
                // Vulkan's signed area in framebuffer coordinates: negative is clockwise.
                float area = 0;
                // The shoelace sum over the three edges, which is twice the signed area.
                for (int v = 0; v < 3; ++v) area += q[v].x * q[(v + 1) % 3].y - q[(v + 1) % 3].x * q[v].y;
                area *= -0.5f;
                if (std::fabs(area) < 0.05f) continue;  // edge-on, below what rounding can decide
                // Which side faces the eye, from the triangle's own normal in world space.
                auto toWorld = [&](const H2B::VECTOR& v) {
                    float w4[4];
                    for (int c = 0; c < 4; ++c)
                        w4[c] = v.x * world[c] + v.y * world[4 + c] + v.z * world[8 + c] + world[12 + c];
                    return std::array<float, 3>{w4[0] / w4[3], w4[1] / w4[3], w4[2] / w4[3]};
                };
                auto a = toWorld(p[0]), b = toWorld(p[1]), c = toWorld(p[2]);
                float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                // The cross product e1 × e2 gives the normal on the side the vertex order makes
                // the front.
                float normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                   e1[0] * e2[1] - e1[1] * e2[0]};
                // Positive when the front side points toward the eye.
                float toEye = normal[0] * (eye[0] - a[0]) + normal[1] * (eye[1] - a[1]) + normal[2] * (eye[2] - a[2]);
                if (toEye > 0) {
                    ++facing;
                    // An ASSERT inside this lambda only ends the lambda, so the first wrong
                    // triangle stops the check of that model.
                    ASSERT_LT(area, 0) << what << " mesh " << k << " triangle " << i / 3;
                } else {
                    ASSERT_GT(area, 0) << what << " mesh " << k << " triangle " << i / 3;
                }
            }
        }
        // A model whose every triangle faces away would be culled entirely, so each model needs at
        // least one facing triangle.
        EXPECT_GT(facing, 0) << what;
    };
    for (const DRAW::LevelObject& object : store.objects) {
        checkModel(store.models[object.modelIndex], store.transforms[object.transformIndex], object.name);
    }
    // A packet half and a virus as the game places them: identity rows and the cell's
    // translation with 1.55 in its fourth element.
    for (const DRAW::LevelModel& model : store.models) {
        std::string name = model.fileName;
        if (name != "DataPacket.h2b" && name != "Virus.h2b") continue;
        // Translation (-27, 1, -19) with w = 1.55; the divide by w scales everything by 1/1.55, so
        // a vertex at the origin lands at about (-17.42, 0.645, -12.26).
        std::array<float, 16> cell = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2 * 3 - 33.0f, 1, 2 * 5 - 29.0f, 1.55f};
        checkModel(model, cell, name + " in a cell");
    }
}
