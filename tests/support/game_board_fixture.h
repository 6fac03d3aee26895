#pragma once
// A small world for testing the game rules in-process: a registry with an in-memory
// configuration, a model table of two tiny models, detached keyboard input, a board written as
// a table of strings, the console captured line by line, and random boards from a seed that
// every failure names.

#include <gtest/gtest.h>

#include <initializer_list>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <entt/entt.hpp>

#include "app/game_config.h"
#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UTIL.h"
#include "game/grid.h"
#include "game/piece_appearance.h"
#include "support/replayable_seed.h"

namespace gametest {

// Settings every game-rule test starts from; a test may replace the whole text.
inline std::string StandardIni(int rows = 16, int cols = 8) {
    return "[Grid]\nrows=" + std::to_string(rows) + "\ncols=" + std::to_string(cols) +
           "\ncellSize=2.0\n"
           "[Gameplay]\nfallSpeed=1.0\ncomboWindow=2.0\n"
           "[Scoring]\nvirusBasePoints=100\npacketBasePoints=10\nmatch4Bonus=50\nmatch5Bonus=200\n"
           "comboMultiplier=1.5\n";
}

// Redirects std::cout into a buffer for as long as it lives.
class ConsoleCapture {
public:
    ConsoleCapture() : saved_(std::cout.rdbuf(buffer_.rdbuf())) {}
    ~ConsoleCapture() { std::cout.rdbuf(saved_); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string Text() const { return buffer_.str(); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(buffer_.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Lines that begin with `prefix`, in order.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& line : Lines())
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    bool Contains(const std::string& text) const { return buffer_.str().find(text) != std::string::npos; }
    void Clear() { buffer_.str(""); }

private:
    std::ostringstream buffer_;
    std::streambuf* saved_;
};

class GameBoardTest : public ::testing::Test {
protected:
    testsupport::ReplayableSeed seed;
    entt::registry registry;
    ConsoleCapture console;

    void SetUp() override {
        UseConfig(StandardIni());
        registry.ctx().emplace<UTIL::ModelManager>();
        AddModel("DataPacket", 1);
        AddModel("Virus", 1);
        auto& input = registry.ctx().emplace<UTIL::Input>();
        input.input.InitDetached();
    }

    void TearDown() override { DestroyGameGrid(); }

    void UseConfig(const std::string& iniText) {
        registry.ctx().insert_or_assign(UTIL::Config{GameConfig::FromText(iniText)});
    }

    // A model of `meshCount` mesh entities, each with geometry and an instance whose material
    // is recognisable (dissolve 0.75, sharpness 9) so copies can be told apart from tints.
    UTIL::ModelEntry& AddModel(const std::string& name, int meshCount) {
        UTIL::ModelEntry entry;
        for (int i = 0; i < meshCount; ++i) {
            const entt::entity mesh = registry.create();
            registry.emplace<DRAW::GeometryData>(mesh, DRAW::GeometryData{uint32_t(10 * i), 6u, int32_t(i)});
            DRAW::GPUInstance instance{};
            instance.material.dissolve = 0.75f;
            instance.material.sharpness = 9.0f;
            instance.material.illuminationModel = 2;
            registry.emplace<DRAW::GPUInstance>(mesh, instance);
            entry.meshEntities.push_back(mesh);
        }
        entry.collider.center = {1.0f, 2.0f, 3.0f, 1.0f};
        entry.collider.extents = {2.0f, 4.0f, 6.0f, 1.0f};
        entry.collider.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
        auto& models = registry.ctx().get<UTIL::ModelManager>().models;
        models[name] = entry;
        return models[name];
    }

    void RemoveModel(const std::string& name) { registry.ctx().get<UTIL::ModelManager>().models.erase(name); }

    // The board from rows written top row first: '.' empty, r b y g packet halves,
    // R B Y G viruses (colours RED, BLUE, YELLOW, GREEN).
    GAME::Grid& Board(const std::vector<std::string>& rowsTopFirst) {
        const int rows = static_cast<int>(rowsTopFirst.size());
        const int cols = rows == 0 ? 0 : static_cast<int>(rowsTopFirst.front().size());
        GAME::Grid& grid = CreateGameGrid(rows, cols);
        for (int r = 0; r < rows; ++r) {
            const int row = rows - 1 - r;
            for (int col = 0; col < cols; ++col) {
                const char c = rowsTopFirst[r][col];
                if (c == '.') continue;
                grid.cells[row][col] = MakePiece(row, col, c);
            }
        }
        return grid;
    }

    // An empty board of the given size.
    GAME::Grid& EmptyBoard(int rows, int cols) { return CreateGameGrid(rows, cols); }

    // A piece with the components the rules read, not yet in any cell.
    entt::entity MakePiece(int row, int col, char code) {
        const bool virus = code >= 'A' && code <= 'Z';
        const entt::entity piece = registry.create();
        if (virus)
            registry.emplace<GAME::Virus>(piece);
        else
            registry.emplace<GAME::DataPacket>(piece);
        registry.emplace<GAME::PuzzleColor>(piece, GAME::PuzzleColor{ColorOfCode(code)});
        registry.emplace<GAME::GridCell>(piece, GAME::GridCell{row, col, virus});
        registry.emplace<GAME::Transform>(piece, PlacedTransform(GridToWorld(row, col, 2.0f)));
        return piece;
    }

    static int32_t ColorOfCode(char code) {
        switch (code) {
            case 'r':
            case 'R': return GAME::RED;
            case 'b':
            case 'B': return GAME::BLUE;
            case 'y':
            case 'Y': return GAME::YELLOW;
            case 'g':
            case 'G': return GAME::GREEN;
            default: return GAME::NONE;
        }
    }

    // The board as rows written top row first, in the codes of Board(); '?' marks a cell
    // that names no live piece, '*' a falling one.
    std::vector<std::string> Picture(const GAME::Grid& grid, bool markFalling = false) {
        std::vector<std::string> picture;
        for (int row = grid.rows - 1; row >= 0; --row) {
            std::string line;
            for (int col = 0; col < grid.cols; ++col) {
                const entt::entity held = grid.cells[row][col];
                if (held == entt::null) {
                    line += '.';
                } else if (!registry.valid(held) || !registry.all_of<GAME::PuzzleColor>(held)) {
                    line += '?';
                } else if (markFalling && registry.all_of<GAME::FallingState>(held)) {
                    line += '*';
                } else {
                    const char codes[] = "rbyg?";
                    int32_t color = registry.get<GAME::PuzzleColor>(held).color;
                    char c = codes[(color >= 0 && color < 4) ? color : 4];
                    if (registry.all_of<GAME::Virus>(held)) c = static_cast<char>(c - 'a' + 'A');
                    line += c;
                }
            }
            picture.push_back(line);
        }
        return picture;
    }

    entt::entity At(const GAME::Grid& grid, int row, int col) const { return grid.cells[row][col]; }

    // Links two landed halves as one packet.
    void Pair(entt::entity a, entt::entity b) {
        registry.emplace_or_replace<GAME::ConnectedPair>(a, GAME::ConnectedPair{b});
        registry.emplace_or_replace<GAME::ConnectedPair>(b, GAME::ConnectedPair{a});
    }

    // Keyboard: the given keys are held, all others released, as after one window pump.
    void HoldKeys(std::initializer_list<int> held) {
        auto& input = registry.ctx().get<UTIL::Input>().input;
        input.SimulatePumpStart();
        const std::set<int> down(held);
        for (int code : {int(UTIL::InputCode::LEFT), int(UTIL::InputCode::RIGHT), int(UTIL::InputCode::SPACE),
                         int(UTIL::InputCode::DOWN), int(UTIL::InputCode::ESCAPE)})
            input.SimulateKey(code, down.count(code) != 0);
    }
    void ReleaseKeys() { HoldKeys({}); }
};

}  // namespace gametest
