// The renderer inside the whole game: the real binary under the validation layer closed by a
// window-manager close request, a fatal empty shader seen through a pipe, and a frame of the
// real level once a game has started.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/program.h"
#include "components/APP.h"
#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UI.h"
#include "components/UTIL.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// A game folder of the test's own: the staged data linked in, its own bin/ working folder
// and its own copy of defaults.ini (the game writes saved.ini and its logs there).
class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    root = fs::temp_directory_path() / ("vexbane-game-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    for (const auto& entry : fs::directory_iterator(VEXBANE_GAME_DIR)) {
      const std::string name = entry.path().filename().string();
      if (name == "bin" || name == "saved.ini" || name == "defaults.ini") continue;
      fs::create_directory_symlink(entry.path(), root / name);
    }
    fs::copy_file(fs::path(VEXBANE_GAME_DIR) / "defaults.ini", root / "defaults.ini");
  }
  void TearDown() override {
    std::error_code ignored;
    if (!previous.empty()) fs::current_path(previous, ignored);
    if (!root.empty()) fs::remove_all(root, ignored);
  }

  void ReplaceSetting(const std::string& key, const std::string& value) {
    std::istringstream lines(ReadAll(root / "defaults.ini"));
    std::string out;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(key + " ", 0) == 0 || line.rfind(key + "=", 0) == 0) line = key + " = " + value;
      out += line + "\n";
    }
    std::ofstream(root / "defaults.ini", std::ios::binary) << out;
  }

  // Runs the game with its output through a pipe; after `closeAfterSeconds` a close request
  // goes to its window (0: none). Returns the exit status the shell reports.
  int RunGame(double closeAfterSeconds, std::string& output) {
    const fs::path log = root / "output.txt";
    const std::string exe = std::string(VEXBANE_GAME_DIR) + "/bin/vexbane";
    const std::string closer = std::string(VEXBANE_TOOLS_DIR) + "/vexbane_close_window";
    // Standard output is a pipe (a fifo read by cat), as when the game's output is piped on.
    const fs::path fifo = root / "output.fifo";
    std::string script = "cd '" + (root / "bin").string() + "' || exit 90; mkfifo '" + fifo.string() +
                         "'; cat '" + fifo.string() + "' > '" + log.string() + "' & reader=$!; " +
                         "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation '" + exe + "' > '" + fifo.string() +
                         "' 2>&1 & pid=$!; ";
    // A close helper that fails fails the test, and the game it left running is ended.
    const fs::path closerStatus = root / "close.status", closerErrors = root / "close.err";
    if (closeAfterSeconds > 0)
      script += "sleep " + std::to_string(closeAfterSeconds) + "; '" + closer + "' --pid $pid Vexbane 20 >/dev/null 2>'" +
                closerErrors.string() + "'; closed=$?; echo $closed > '" + closerStatus.string() +
                "'; [ $closed = 0 ] || kill $pid; ";
    script += "wait $pid; status=$?; wait $reader; exit $status";
    const std::string command = "timeout 120 bash -c \"" + Escape(script) + "\"";
    const int status = std::system(command.c_str());
    output = ReadAll(log);
    if (closeAfterSeconds > 0 && ReadAll(closerStatus) != "0\n")
      ADD_FAILURE() << "the close helper failed (status " << ReadAll(closerStatus) << "): " << ReadAll(closerErrors);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string Escape(const std::string& text) {
    std::string escaped;
    for (char c : text) {
      if (c == '"' || c == '$' || c == '\\' || c == '`') escaped += '\\';
      escaped += c;
    }
    return escaped;
  }

  fs::path root, previous;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST_F(GameFolderTest, TheGameDrawsAndShutsDownOnACloseRequestWithoutValidationMessages) {
  std::string output;
  const int status = RunGame(4.0, output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("Validation"), std::string::npos) << output;
  EXPECT_EQ(output.find("VUID"), std::string::npos) << output;
  EXPECT_EQ(output.find("[vulkan] Error"), std::string::npos) << output;
  EXPECT_EQ(output.find("Failed to start frame!"), std::string::npos) << output;

  const auto lines = Lines(output);
  std::vector<std::string> renderer;
  size_t lastRendererLine = 0, firstCleanupLine = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("[VulkanRenderer]", 0) == 0) {
      renderer.push_back(lines[i]);
      lastRendererLine = i;
    }
    if (lines[i].rfind("[Cleanup]", 0) == 0 && firstCleanupLine == lines.size()) firstCleanupLine = i;
  }
  ASSERT_EQ(renderer.size(), 10u) << output;
  EXPECT_EQ(renderer.front(), "[VulkanRenderer] Starting cleanup...");
  EXPECT_EQ(renderer.back(), "[VulkanRenderer] Cleanup complete");
  EXPECT_LT(lastRendererLine, firstCleanupLine) << output;
  EXPECT_NE(output.find("[Cleanup] Registry cleared"), std::string::npos);
}

TEST_F(GameFolderTest, AnEmptyShaderFileStopsTheGameWithItsMessageIntactInAPipe) {
  std::ofstream(root / "empty.hlsl");
  ReplaceSetting("vertex", "../empty.hlsl");
  std::string output;
  const int status = RunGame(0, output);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("ERROR: File \"../empty.hlsl\" Not Found!"), std::string::npos) << output;
  EXPECT_NE(output.find("Vertex Shader Errors : "), std::string::npos) << output;
  EXPECT_EQ(output.find("[Cleanup]"), std::string::npos) << output;
}

TEST_F(GameFolderTest, AShaderWithASyntaxErrorStopsTheGameWithTheCompilersMessage) {
  std::ofstream(root / "broken.hlsl") << "float4 main( : SV_TARGET { return 1; }\n";
  ReplaceSetting("pixel", "../broken.hlsl");
  std::string output;
  EXPECT_NE(RunGame(0, output), 0);
  EXPECT_NE(output.find("Fragment Shader Errors : \nmain.frag:1: error"), std::string::npos) << output;
}

// The level as the game draws it once a game is under way: set up exactly as main does, then
// the play event shows the board.
TEST_F(GameFolderTest, AFrameOfTheRunningGameShowsTheLevelOverTheClearColour) {
  previous = fs::current_path();
  fs::current_path(root / "bin");
  entt::registry registry;
  StartUp(registry);
  registry.ctx().emplace<UTIL::DeltaTime>(UTIL::DeltaTime{1.0 / 60.0});  // the main loop's, which this test stands in for
  const entt::entity app = registry.view<DRAW::VulkanRenderer>().front();
  auto pass = [&] {
    for (entt::entity manager : registry.view<GAME::GameManager>()) registry.patch<GAME::GameManager>(manager);
    registry.patch<APP::Window>(app);
  };
  // Past the splash to the menus, then a game, whose board shows under the heads-up display.
  registry.ctx().emplace<UI::SplashScreenManager>().currentScreen = UI::SplashScreen::DONE;
  pass();
  registry.ctx().get<entt::dispatcher>().trigger(UI::PlayButtonPressed{});
  auto capture = [&](const char* keep) {
    auto& surface = registry.get<DRAW::VulkanRenderer>(app).surface;
    surface.RequestCapture();
    pass();
    std::vector<uint8_t> bgra;
    VkExtent2D extent{};
    EXPECT_TRUE(surface.TakeCapture(bgra, extent));
    EXPECT_EQ(extent.width, 1280u);
    EXPECT_EQ(extent.height, 720u);
    if (keep) {
      std::vector<uint8_t> rgb;
      for (size_t i = 0; i + 3 < bgra.size(); i += 4) rgb.insert(rgb.end(), {bgra[i + 2], bgra[i + 1], bgra[i]});
      stbi_write_png(keep, 1280, 720, 3, rgb.data(), 1280 * 3);
    }
    return bgra;
  };
  // Pixels of the clear colour (0.1, 0.1, 0.15 on B8G8R8A8_UNORM) and strongly coloured ones
  // (the board frame, the viruses, the packet).
  auto count = [](const std::vector<uint8_t>& bgra, size_t& clear, size_t& colourful) {
    clear = colourful = 0;
    for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
      const int b = bgra[i], g = bgra[i + 1], r = bgra[i + 2];
      if (std::abs(r - 26) <= 2 && std::abs(g - 26) <= 2 && std::abs(b - 38) <= 2) ++clear;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 120) ++colourful;
    }
  };

  for (int i = 0; i < 30; ++i) pass();
  size_t clear = 0, colourful = 0;
  count(capture(std::getenv("VEXBANE_KEEP_GAME_FRAME")), clear, colourful);
  EXPECT_LT(clear, 1280u * 720u / 2) << "the level's meshes should cover most of the picture";
  EXPECT_GT(colourful, 2000u) << "the board and its pieces should show in colour";

  // With every mesh hidden, only the clear colour is left outside the display's windows.
  for (entt::entity mesh : registry.view<DRAW::GeometryData>()) registry.emplace_or_replace<DRAW::DoNotRender>(mesh);
  const std::vector<uint8_t> bare = capture(nullptr);
  size_t covered = 0;
  std::vector<uint8_t> outsideWindows;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      bool inWindow = false;
      for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        inWindow |= window->Active && x >= window->Pos.x && x < window->Pos.x + window->Size.x &&
                    y >= window->Pos.y && y < window->Pos.y + window->Size.y;
      }
      const size_t at = (static_cast<size_t>(y) * 1280 + x) * 4;
      if (inWindow) {
        ++covered;
      } else {
        outsideWindows.insert(outsideWindows.end(), bare.begin() + at, bare.begin() + at + 4);
      }
    }
  }
  count(outsideWindows, clear, colourful);
  EXPECT_EQ(clear, 1280u * 720u - covered);
  registry.clear<DRAW::VulkanRenderer>();
  registry.clear();
}

}  // namespace
