// Frame benchmark of the renderer: a 1280 x 720 window with a synthetic scene (about 200
// cube meshes, the UI pass with the stand-in screens) drawn for a number of frames with
// presents paced to 60 Hz. Prints the median and 90th percentile of the CPU time each frame
// costs (all threads of the process, the software rasteriser's included, the pacing sleep
// excluded) and of the wall time between frames.
//   render_frame_benchmark [frames=300] [meshes=200]
// The software rasteriser gets two cores (LP_NUM_THREADS=2) unless LP_NUM_THREADS says
// otherwise.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "support/render_harness.h"

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5));
    return values[index];
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const int meshes = argc > 2 ? std::max(0, std::atoi(argv[2])) : 200;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "render_frame_benchmark: needs a display (DISPLAY is not set)\n");
        return 2;
    }
    setenv("LP_NUM_THREADS", "2", 0);
    // The level loader writes its log into the working folder: keep it out of the way.
    const auto folder = std::filesystem::temp_directory_path() / "vexbane-frame-benchmark";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);

    std::vector<double> cpuMs, wallMs;
    {
        RenderHarnessOptions options;
        options.gameDir = VEXBANE_GAME_DIR;
        RenderHarness harness(options);
        harness.BuildCubeScene(meshes);
        for (int i = 0; i < 10; ++i) harness.Pass();  // warm-up: pipelines, font atlas

        auto lastWall = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            const double cpuBefore = ProcessCpuSeconds();
            harness.Pass();
            const double cpuAfter = ProcessCpuSeconds();
            const auto now = std::chrono::steady_clock::now();
            cpuMs.push_back((cpuAfter - cpuBefore) * 1000.0);
            wallMs.push_back(std::chrono::duration<double, std::milli>(now - lastWall).count());
            lastWall = now;
        }
        std::cout.setstate(std::ios::failbit);  // the shutdown's commentary is not the benchmark's
    }
    std::cout.clear();
    std::printf("render_frame_benchmark: %d frames, %d meshes, 1280x720\n", frames, meshes);
    std::printf("cpu ms per frame: median %.2f, p90 %.2f\n", Percentile(cpuMs, 0.5), Percentile(cpuMs, 0.9));
    std::printf("wall ms per frame: median %.2f, p90 %.2f (paced to 60 Hz: 16.67)\n", Percentile(wallMs, 0.5),
                Percentile(wallMs, 0.9));
    const double median = Percentile(cpuMs, 0.5);
    std::printf("target under 8 ms of CPU per frame: %s\n", median < 8.0 ? "met" : "missed");
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
