// Game-tick benchmark: one pass of the game rules on a full board, in-process and without a
// window. Viruses fill the board up to two rows under the top, in colours that make no run;
// the packet enters above them. Three kinds of tick are timed:
//   steady: the packet is in the air, nothing locks or matches;
//   lock:   the packet lands and its right half completes a column of four;
//   chain:  gravity has let the orphaned left half drop into a column of four of its own.
// For each it prints the median, 10th and 90th percentile of the CPU time the tick takes, in
// microseconds, and the heap allocations per tick (median and most), then one line for scripts:
//   summary rows=R cols=C steady_us=.. steady_allocs=.. lock_us=.. lock_allocs=.. chain_us=.. chain_allocs=..
// with the median times and the most allocations any tick of each kind made.
//   tick_benchmark ROWS COLS [steady ticks=300] [chain runs=20]
// The music plays as in a game, on SDL's silent dummy driver unless SDL_AUDIODRIVER says otherwise.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "audio/music_player.h"
#include "game/level_flow.h"
#include "game/player.h"
#include "game/virus_seeding.h"
#include "game_test_world.h"
#include "support/allocation_counter.h"
#include "support/temp_folder.h"

namespace {

// CPU time rather than wall time: on a busy machine the wait for a core is not the tick's.
double ThreadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec * 1e-3;
}

// One timed tick.
struct Sample {
    double micros;
    std::uint64_t allocations;
};

struct Summary {
    double median, p10, p90;
    std::uint64_t medianAllocations, mostAllocations;
};

template <typename Value>
Value Percentile(std::vector<Value> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5))];
}

Summary Summarize(const std::vector<Sample>& samples) {
    std::vector<double> micros;
    std::vector<std::uint64_t> allocations;
    for (const Sample& sample : samples) {
        micros.push_back(sample.micros);
        allocations.push_back(sample.allocations);
    }
    return {Percentile(micros, 0.5), Percentile(micros, 0.1), Percentile(micros, 0.9), Percentile(allocations, 0.5),
            *std::max_element(allocations.begin(), allocations.end())};
}

// Board colours: along a row they alternate between two colours, up a column they cycle
// through all four, so no four neighbours in a line share one.
int32_t PatternColor(int32_t row, int32_t col) { return (row + 2 * col) % 4; }

int32_t ColorOtherThan(int32_t first, int32_t second) {
    int32_t color = 0;
    while (color == first || color == second) ++color;
    return color;
}

class Benchmark {
public:
    Benchmark(int32_t rows, int32_t cols)
        : world(Ini(rows, cols)),
          leftCol(cols / 2 - 1),
          rightCol(cols / 2),
          landingRow(rows - 2),
          // The left column's four must stop at the pattern below it, the right column's too.
          leftColor(ColorOtherThan(PatternColor(landingRow - 5, leftCol), -1)),
          rightColor(ColorOtherThan(PatternColor(landingRow - 4, rightCol), leftColor)) {
        InitGameEntities(world.registry);
        world.Play();
        world.Tick();  // builds the board and the first packet
        FillBoard(cols);
    }

    Sample TimedTick() {
        const std::uint64_t allocationsBefore = testsupport::AllocationsOnThisThread();
        const double start = ThreadCpuMicros();
        world.Tick();
        const double stop = ThreadCpuMicros();
        return {stop - start, testsupport::AllocationsOnThisThread() - allocationsBefore};
    }

    // The packet stays where it is: at a fall speed of 0.01 rows a second it needs 100 s a row.
    std::vector<Sample> SteadyTicks(int count) {
        for (int i = 0; i < 30; ++i) world.Tick();  // warm-up
        std::vector<Sample> samples;
        for (int i = 0; i < count; ++i) {
            RestartEndedMusic();
            samples.push_back(TimedTick());
        }
        return samples;
    }

    // The track lasts a few seconds; the tick that finds it ended and starts it again is not
    // the one to time.
    void RestartEndedMusic() {
        if (!music.IsPlaying()) world.Tick();
    }

    // One landing with its chain; returns false when the board did not play out as planned.
    bool LockAndChain(Sample& lock, Sample& chain) {
        auto& registry = world.registry;
        const auto packet = registry.ctx().get<GAME::ActivePacket>();
        registry.get<GAME::PuzzleColor>(packet.leftHalf).color = leftColor;
        registry.get<GAME::PuzzleColor>(packet.rightHalf).color = rightColor;
        ElapseFallInterval(packet);
        world.Tick();  // one row down, onto the viruses
        RestartEndedMusic();
        ElapseFallInterval(packet);
        lock = TimedTick();
        if (registry.view<GAME::ToDestroy>().empty()) return false;

        bool chained = false;
        for (int tick = 0; tick < 300 && !chained; ++tick) {
            const bool matchWaiting = !registry.view<GAME::ToDestroy>().empty();
            chain = TimedTick();
            chained = !matchWaiting && !registry.view<GAME::ToDestroy>().empty();
        }
        if (!chained) return false;

        // Until the explosions are over and the next packet has come.
        for (int tick = 0; tick < 600; ++tick) {
            if (registry.ctx().contains<GAME::ActivePacket>() && registry.view<GAME::ExplodingAnimation>().empty()) {
                RefillColumns();
                return true;
            }
            world.Tick();
        }
        return false;
    }

private:
    static std::string Ini(int32_t rows, int32_t cols) {
        return "[Grid]\nrows=" + std::to_string(rows) + "\ncols=" + std::to_string(cols) +
               "\ncellSize=2.0\n"
               "[Gameplay]\nfallSpeed=0.01\ncomboWindow=1.0\n"
               "[Scoring]\nvirusBasePoints=100\npacketBasePoints=10\nmatch4Bonus=50\nmatch5Bonus=100\n"
               "comboMultiplier=1.5\n"
               "[Player]\nhitpoints=3\nmodel=PlayerModel\n";
    }

    void FillBoard(int32_t cols) {
        auto& registry = world.registry;
        auto seeded = registry.view<GAME::Virus>();
        for (entt::entity virus : std::vector<entt::entity>(seeded.begin(), seeded.end())) {
            const auto cell = registry.get<GAME::GridCell>(virus);
            ClearCell(*gameGrid, cell.row, cell.col);
            registry.destroy(virus);
        }
        for (int32_t row = 0; row < landingRow; ++row) {
            for (int32_t col = 0; col < cols; ++col) {
                // The gap the left half will drop into once the right column has cleared.
                if (row == landingRow - 1 && col == leftCol) continue;
                if (!IsPlannedCell(row, col)) CreateVirus(registry, *gameGrid, row, col, PatternColor(row, col));
            }
        }
        RefillColumns();
    }

    // Three of the left half's colour under the gap, three of the right half's under it.
    bool IsPlannedCell(int32_t row, int32_t col) const {
        return (col == leftCol && row >= landingRow - 4 && row <= landingRow - 2) ||
               (col == rightCol && row >= landingRow - 3 && row <= landingRow - 1);
    }

    void RefillColumns() {
        for (int32_t row = landingRow - 4; row <= landingRow - 2; ++row) {
            CreateVirus(world.registry, *gameGrid, row, leftCol, leftColor);
        }
        for (int32_t row = landingRow - 3; row <= landingRow - 1; ++row) {
            CreateVirus(world.registry, *gameGrid, row, rightCol, rightColor);
        }
    }

    // The next tick moves the packet a row (or locks it).
    void ElapseFallInterval(const GAME::ActivePacket& packet) {
        for (entt::entity half : {packet.leftHalf, packet.rightHalf}) {
            world.registry.get<GAME::FallingState>(half).fallTimer = 1.0e6f;
        }
    }

    GameTestWorld world;
    const MusicPlayer music;
    const int32_t leftCol, rightCol, landingRow;
    const int32_t leftColor, rightColor;
};

void Print(const char* name, const Summary& summary) {
    std::printf(
        "%-7s tick: CPU median %.1f us (p10 %.1f, p90 %.1f), heap allocations per tick: median %llu, most %llu\n", name,
        summary.median, summary.p10, summary.p90, static_cast<unsigned long long>(summary.medianAllocations),
        static_cast<unsigned long long>(summary.mostAllocations));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tick_benchmark ROWS COLS [steady ticks=300] [chain runs=20]\n");
        return 2;
    }
    const int rows = std::atoi(argv[1]);
    const int cols = std::atoi(argv[2]);
    const int steadyTicks = argc > 3 ? std::max(1, std::atoi(argv[3])) : 300;
    const int chainRuns = argc > 4 ? std::max(1, std::atoi(argv[4])) : 20;
    if (rows < kMinGridRows || rows > kMaxGridSide || cols < kMinGridCols || cols > kMaxGridSide) {
        std::fprintf(stderr, "tick_benchmark: the board must have %d to %d rows and %d to %d columns\n", kMinGridRows,
                     kMaxGridSide, kMinGridCols, kMaxGridSide);
        return 2;
    }

    // The music is only asked whether it still plays: no sound card needed, none used.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The game plays its music from "../Audio Files": a folder of our own that links to the
    // staged game's sounds, so nothing the game writes lands in the game folder.
    testsupport::TempFolder folder;
    std::filesystem::create_directory_symlink(std::filesystem::path(VEXBANE_GAME_DIR) / "Audio Files",
                                              folder.path() / "Audio Files");
    testsupport::WorkingFolderScope workingFolder(folder.path() / "bin");

    std::vector<Sample> steady, locks, chains;
    std::cout.setstate(std::ios::failbit);  // the game's commentary is not the benchmark's
    {
        Benchmark benchmark(rows, cols);
        steady = benchmark.SteadyTicks(steadyTicks);
        // The first landing (untimed) lets the containers of matching and gravity grow.
        for (int run = 0; run <= chainRuns; ++run) {
            Sample lock{}, chain{};
            if (!benchmark.LockAndChain(lock, chain)) {
                std::cout.clear();
                std::fprintf(stderr, "tick_benchmark: the landing did not set off the planned chain\n");
                return 1;
            }
            if (run == 0) continue;
            locks.push_back(lock);
            chains.push_back(chain);
        }
    }
    std::cout.clear();

    const Summary steadySummary = Summarize(steady);
    const Summary lockSummary = Summarize(locks);
    const Summary chainSummary = Summarize(chains);
    std::printf("tick_benchmark: %dx%d board, full up to two rows under the top; %d steady ticks, %d landings\n", rows,
                cols, steadyTicks, chainRuns);
    Print("steady", steadySummary);
    Print("lock", lockSummary);
    Print("chain", chainSummary);
    std::printf(
        "summary rows=%d cols=%d steady_us=%.1f steady_allocs=%llu lock_us=%.1f lock_allocs=%llu chain_us=%.1f "
        "chain_allocs=%llu\n",
        rows, cols, steadySummary.median, static_cast<unsigned long long>(steadySummary.mostAllocations),
        lockSummary.median, static_cast<unsigned long long>(lockSummary.mostAllocations), chainSummary.median,
        static_cast<unsigned long long>(chainSummary.mostAllocations));
    return 0;
}
