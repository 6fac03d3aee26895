// The real game as scripts/bench measures it, in a private copy of the staged game folder.
//
//   game_benchmark frames COUNT
//     The program's own start-up, main loop and shutdown on $DISPLAY. After the splash
//     hand-off a game starts; once its first tick has built the board, every cell is filled
//     (viruses in the bottom ten rows, landed packets above, the falling packet in the top row,
//     colours that make no run) and the packet is held in the air. Thirty warm-up frames and
//     COUNT more follow with the heads-up display drawn, then the window closes. The frames are
//     timed from outside (scripts/bench's present clock); standard error says which presents
//     they are:  "full board: presents FIRST to LAST, MESHES meshes drawn".
//   game_benchmark level-load COUNT
//     Loads the shipped level (level file and meshes, with its log) COUNT times and prints
//     "level load ms: median M p10 A p90 B".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <imgui.h>
#include <unistd.h>

#include "app/game_config.h"
#include "app/main_loop.h"
#include "app/program.h"
#include "components/APP.h"
#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "game/game_settings.h"
#include "game/grid.h"
#include "game/level_flow.h"
#include "game/packet_spawn.h"
#include "game/piece_appearance.h"
#include "game/virus_seeding.h"
#include "level/level_systems.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWarmUpFrames = 30;
constexpr int kVirusRows = 10;

// The staged game folder's data behind links, with a bin/ and a defaults.ini of its own, so
// nothing the game writes lands in build/game. No leaderboard server answers on port 1, and
// packets fall a row in 1000 s, so the one on the full board stays in the air.
class PrivateGameFolder {
public:
    PrivateGameFolder() {
        std::string pattern = (fs::temp_directory_path() / "vexbane-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        fs::create_directories(root_ / "bin");
        for (const auto& entry : fs::directory_iterator(VEXBANE_GAME_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name == "bin" || name == "saved.ini" || name == "defaults.ini") continue;
            fs::create_directory_symlink(entry.path(), root_ / name);
        }
        std::ifstream in(fs::path(VEXBANE_GAME_DIR) / "defaults.ini", std::ios::binary);
        std::ostringstream settings;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("host", 0) == 0) line = "host = 127.0.0.1:1";
            if (line.rfind("fallSpeed", 0) == 0) line = "fallSpeed = 0.001";
            settings << line << "\n";
        }
        std::ofstream(root_ / "defaults.ini", std::ios::binary) << settings.str();
        fs::current_path(root_ / "bin");
    }
    ~PrivateGameFolder() {
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(root_, ignored);
    }

private:
    fs::path root_;
};

int32_t BoardColour(int32_t row, int32_t col) { return (row + 2 * col) % 4; }

// Every cell but the two spawn cells gets a piece, then the game's own spawn puts the packet
// there: viruses in the bottom rows, packets landed in vertical pairs above them (the two
// columns under the spawn cells end in a horizontal pair).
void FillBoard(entt::registry& registry) {
    ClearBoard(registry);
    GAME::Grid& grid = *gameGrid;
    const float cellSize = ReadCellSizeOrDefault(registry);
    const UTIL::ModelEntry* packetModel = FindModelWithMeshes(registry, "DataPacket");
    if (!packetModel) throw std::runtime_error("the level has no DataPacket model");
    const entt::entity packetMesh = packetModel->meshEntities.front();
    const int32_t top = grid.rows - 1;
    const int32_t mid = grid.cols / 2;
    auto half = [&](int32_t row, int32_t col) {
        const entt::entity piece = CreatePacketHalf(registry, row, col, cellSize, packetMesh, BoardColour(row, col));
        grid.SafeSetCell(registry, row, col, piece);
        return piece;
    };
    auto pair = [&](entt::entity a, entt::entity b) {
        registry.emplace_or_replace<GAME::ConnectedPair>(a, GAME::ConnectedPair{b});
        registry.emplace_or_replace<GAME::ConnectedPair>(b, GAME::ConnectedPair{a});
    };
    for (int32_t row = 0; row < std::min(kVirusRows, grid.rows); ++row)
        for (int32_t col = 0; col < grid.cols; ++col) CreateVirus(registry, grid, row, col, BoardColour(row, col));
    for (int32_t col = 0; col < grid.cols; ++col) {
        const bool underSpawn = col == mid - 1 || col == mid;
        const int32_t end = underSpawn ? top - 1 : grid.rows;
        int32_t row = kVirusRows;
        for (; row + 1 < end; row += 2) pair(half(row, col), half(row + 1, col));
        if (row < end && !underSpawn) half(row, col);
    }
    pair(half(top - 1, mid - 1), half(top - 1, mid));
    SpawnNextPacket(registry, grid);
}

struct FrameRun {
    int measuredFrames = 0;
    bool played = false;
    int firstFullFrame = 0;  // the UI frame (and present) that first shows the full board
};
FrameRun* frameRun = nullptr;

// Runs once per pass of the main loop, next to the window's frame. The signal may call it
// before or after that frame, so it goes by the number of UI frames drawn so far, which is
// also the number of presents.
void OnWindowPass(entt::registry& registry, entt::entity window) {
    FrameRun& run = *frameRun;
    const int framesDrawn = ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : 0;
    if (!run.played) {
        // The splash hand-off (the first frame) puts the game in the menu; the game starts after it.
        if (framesDrawn < 1) return;
        run.played = true;
        registry.ctx().get<entt::dispatcher>().trigger(UI::PlayButtonPressed{});
    } else if (run.firstFullFrame == 0) {
        if (!gameGrid) return;  // built by the new game's first tick
        FillBoard(registry);
        run.firstFullFrame = framesDrawn + 1;
    } else if (framesDrawn >= run.firstFullFrame + kWarmUpFrames + run.measuredFrames - 1) {
        registry.emplace_or_replace<APP::WindowClosed>(window);
    }
}

size_t DrawnMeshes(entt::registry& registry) {
    auto view = registry.view<DRAW::GeometryData, DRAW::GPUInstance>(entt::exclude<DRAW::DoNotRender>);
    return static_cast<size_t>(std::distance(view.begin(), view.end()));
}

int RunFrames(int count) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "game_benchmark: needs a display (DISPLAY is not set)\n");
        return 2;
    }
    PrivateGameFolder folder;
    FrameRun run;
    run.measuredFrames = count;
    frameRun = &run;
    size_t meshes = 0;
    {
        entt::registry registry;
        StartUp(registry);
        registry.ctx().emplace<UI::SplashScreenManager>().currentScreen = UI::SplashScreen::DONE;
        registry.on_update<APP::Window>().connect<&OnWindowPass>();
        RunMainLoop(registry);
        meshes = DrawnMeshes(registry);
        // The falling packet's halves enter their cells only when it lands.
        size_t filled = registry.ctx().contains<GAME::ActivePacket>() ? 2 : 0;
        if (gameGrid) {
            for (const auto& row : gameGrid->cells)
                filled += static_cast<size_t>(
                    std::count_if(row.begin(), row.end(), [](entt::entity held) { return !IsEmptyCell(held); }));
        }
        const bool fullBoard = gameGrid && filled == static_cast<size_t>(gameGrid->rows) * gameGrid->cols;
        const bool onHud = registry.ctx().get<UI::UIManager>().state == UI::UIState::IN_GAME_HUD;
        ShutDown(registry);
        if (!fullBoard || !onHud) {
            std::fprintf(stderr, "game_benchmark: the board was not full on the heads-up display at the end\n");
            return 1;
        }
    }
    const int first = run.firstFullFrame + kWarmUpFrames;
    std::fprintf(stderr, "full board: presents %d to %d, %zu meshes drawn\n", first, first + count - 1, meshes);
    return 0;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5))];
}

int RunLevelLoads(int count) {
    PrivateGameFolder folder;
    const GameConfig config;
    const std::string levelFile = config.at("Level1").at("levelFile").text();
    const std::string modelPath = config.at("Level1").at("modelPath").text();
    std::vector<double> milliseconds;
    size_t vertices = 0;
    for (int i = 0; i < count; ++i) {
        entt::registry registry;
        ConnectLevelSystems(registry);
        const entt::entity application = registry.create();
        DRAW::CPULevel level;
        level.levelFile = levelFile;
        level.modelPath = modelPath;
        const auto start = std::chrono::steady_clock::now();
        registry.emplace<DRAW::CPULevel>(application, std::move(level));
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        vertices = registry.get<DRAW::CPULevel>(application).levelData.vertices.size();
    }
    std::printf("level load ms: median %.3f p10 %.3f p90 %.3f (%zu vertices)\n", Percentile(milliseconds, 0.5),
                Percentile(milliseconds, 0.1), Percentile(milliseconds, 0.9), vertices);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int count = argc > 2 ? std::atoi(argv[2]) : 0;
    if ((mode != "frames" && mode != "level-load") || count < 1) {
        std::fprintf(stderr, "usage: game_benchmark frames COUNT | level-load COUNT\n");
        return 2;
    }
    try {
        return mode == "frames" ? RunFrames(count) : RunLevelLoads(count);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "game_benchmark: %s\n", error.what());
        return 1;
    }
}
