// The options screen in the real game: reached from the main menu's "Options" button with the
// mouse, pictured, and left again with BACK, on an X display of the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/game_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The other window tests share the suite's display; their windows would stand over ours,
// take our clicks and spoil the picture, so this test starts a display of its own, large
// enough for the game's window at its configured place.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(const fs::path& folder) : numberFile_(folder / "xvfb.out") {
    pid_ = testsupport::detail::Spawn({"/usr/bin/env",
                                       "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:"
                                       "glibc.malloc.trim_threshold=268435456",
                                       "Xvfb", "-displayfd", "1", "-screen", "0", "1600x900x24", "-nolisten", "tcp"},
                                      folder, numberFile_, folder / "xvfb.err", true);
    // Xvfb writes its display number, then a line end, once it takes clients.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string text = testsupport::ReadFile(numberFile_);
      if (!text.empty() && text.back() == '\n') {
        name_ = ":" + text.substr(0, text.size() - 1);
        return;
      }
      std::this_thread::sleep_for(20ms);
    }
  }
  ~PrivateDisplay() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return name_; }  // empty when Xvfb did not start

 private:
  fs::path numberFile_;
  pid_t pid_ = -1;
  std::string name_;
};

// Ends the game if the test stops before the game has.
struct ProcessGuard {
  pid_t pid;
  ~ProcessGuard() {
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

std::string Capture(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    ::pclose(pipe);
  }
  return output;
}

bool RunCommand(const std::string& command) { return std::system(("timeout 30 " + command).c_str()) == 0; }

// Waits until the console holds `text` at or after `from`; the position after it, or npos.
std::size_t WaitForOutput(const fs::path& console, const std::string& text, std::size_t from = 0) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::size_t at = testsupport::ReadFile(console).find(text, from);
    if (at != std::string::npos) return at + text.size();
    std::this_thread::sleep_for(20ms);
  }
  return std::string::npos;
}

// A press held across frames, as a person's is: the game reads the button once per frame.
bool ClickAt(const std::string& window, float x, float y) {
  return RunCommand("xdotool mousemove --window " + window + " " + std::to_string(std::lround(x)) + " " +
             std::to_string(std::lround(y)) + " sleep 0.2 mousedown 1 sleep 0.2 mouseup 1");
}

// A copy for people to look at, in the build folder's screenshots/ (whole, even when another
// run writes the same name at once).
void KeepScreenshot(const fs::path& picture) {
  const fs::path screenshots = fs::path(VEXBANE_TOOLS_DIR).parent_path() / "screenshots";
  fs::create_directories(screenshots);
  const fs::path partial = screenshots / (picture.filename().string() + "." + std::to_string(::getpid()));
  fs::copy_file(picture, partial, fs::copy_options::overwrite_existing);
  fs::rename(partial, screenshots / picture.filename());
}

// Where the screens put things in a window of W by H that keeps its start-up size (the menus'
// scale is then 1).
struct Layout {
  float W, H;
  // The main menu's k-th button from the top: 200 by 50, from the middle down 70 apart.
  float MenuButtonX() const { return W * 0.5f; }
  float MenuButtonY(int k) const { return H * 0.5f + k * 70.0f + 25.0f; }
  // The options screen's BACK: 0.12 W by 0.06 H, 0.01 W right of the middle, at 0.82 H.
  float BackX() const { return W * 0.5f + W * 0.01f + W * 0.06f; }
  float BackY() const { return H * 0.82f + H * 0.03f; }
  // The options screen's level bar: its middle row, and the width of a lit segment (the
  // segment width less the screen's factor on both sides).
  int LevelBarRow() const { return static_cast<int>(H * 0.30f + H * 0.04f * 0.5f); }
  float BarWidth() const { return W * 0.15f; }
  float LitSegmentWidth() const { return W * 0.15f / 20.0f - 2.0f * (W / 1920.0f + H / 1080.0f) * 0.5f; }
};

TEST(OptionsScreenInTheGame, OpensFromTheMainMenuShowsLevelOneAndReturnsWithBack) {
  testsupport::GameFolderCopy game;
  const fs::path logs = game.root().parent_path();
  PrivateDisplay display(logs);
  ASSERT_FALSE(display.name().empty()) << testsupport::ReadFile(logs / "xvfb.err");
  ::setenv("DISPLAY", display.name().c_str(), 1);

  const fs::path console = logs / "game.out";
  const pid_t gamePid = testsupport::detail::Spawn({(game.bin() / "vexbane").string()}, game.bin(), console,
                                                   logs / "game.err", true);
  ProcessGuard guard{gamePid};
  auto diagnostics = [&] {
    const std::string text = testsupport::ReadFile(console);
    return "\n--- console (end) ---\n" + text.substr(text.size() > 8000 ? text.size() - 8000 : 0);
  };

  std::string window = Capture("timeout 60 xdotool search --sync --onlyvisible --name '^Vexbane$'");
  while (!window.empty() && window.back() == '\n') window.pop_back();
  ASSERT_FALSE(window.empty()) << diagnostics();
  unsigned width = 0, height = 0;
  const std::string geometry = Capture("xdotool getwindowgeometry " + window);
  const std::size_t size = geometry.find("Geometry: ");
  ASSERT_NE(size, std::string::npos) << geometry;
  ASSERT_EQ(std::sscanf(geometry.c_str() + size, "Geometry: %ux%u", &width, &height), 2) << geometry;
  const Layout layout{static_cast<float>(width), static_cast<float>(height)};

  // Space stays down until the game has seen it, then the menu follows.
  ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + window + " keydown space")) << diagnostics();
  const std::size_t skipped = WaitForOutput(console, "[Splash] User skipped splash screens");
  ASSERT_TRUE(RunCommand("xdotool keyup space"));
  ASSERT_NE(skipped, std::string::npos) << diagnostics();
  ASSERT_NE(WaitForOutput(console, "Rendering screen: MAIN_MENU", skipped), std::string::npos) << diagnostics();

  ASSERT_TRUE(ClickAt(window, layout.MenuButtonX(), layout.MenuButtonY(1)));
  std::size_t shown = WaitForOutput(console, "[MainMenu] State set to OPTIONS: 5");
  ASSERT_NE(shown, std::string::npos) << diagnostics();
  // Two options frames have been presented once a third is drawn.
  for (int frame = 0; frame < 3 && shown != std::string::npos; ++frame)
    shown = WaitForOutput(console, "Rendering screen: OPTIONS", shown);
  ASSERT_NE(shown, std::string::npos) << diagnostics();

  const fs::path picture = logs / "options_screen.png";
  ASSERT_TRUE(RunCommand("import -window " + window + " '" + picture.string() + "'"));
  KeepScreenshot(picture);

  ASSERT_TRUE(ClickAt(window, layout.BackX(), layout.BackY()));
  const std::size_t back = WaitForOutput(console, "BACK Button Pressed - Returning to main menu");
  ASSERT_NE(back, std::string::npos) << diagnostics();
  ASSERT_NE(WaitForOutput(console, "Rendering screen: MAIN_MENU", back), std::string::npos) << diagnostics();

  const fs::path closeLog = logs / "close.out";
  const pid_t closer = testsupport::detail::Spawn(
      {std::string(VEXBANE_TOOLS_DIR) + "/vexbane_close_window", "--pid", std::to_string(gamePid), "Vexbane", "30"},
      logs, closeLog, logs / "close.err", true);
  int closerStatus = -1;
  testsupport::detail::Wait(closer, 40s, closerStatus);
  int exitStatus = -1;
  ASSERT_TRUE(testsupport::detail::Wait(gamePid, 60s, exitStatus)) << diagnostics();
  EXPECT_EQ(exitStatus, 0) << diagnostics();

  const std::string output = testsupport::ReadFile(console);
  EXPECT_EQ(output.find("Adding MainMenu tag back to GameManager\n"), back + 1) << diagnostics();
  EXPECT_NE(output.find("Previous: OPTIONS -> Current: MAIN_MENU", back), std::string::npos) << diagnostics();

  // The picture: at level 1 the bar has one lit segment in red, then nineteen grey ones.
  int pictureWidth = 0, pictureHeight = 0, channels = 0;
  stbi_uc* pixels = stbi_load(picture.c_str(), &pictureWidth, &pictureHeight, &channels, 3);
  ASSERT_NE(pixels, nullptr) << picture;
  ASSERT_EQ(pictureWidth, static_cast<int>(width));
  ASSERT_EQ(pictureHeight, static_cast<int>(height));
  // Along the bar's middle row: the lit run first, then the grey segments up to the bar's end
  // (the arrows' and digits' edges outside it are left out).
  const stbi_uc* row = pixels + static_cast<std::size_t>(layout.LevelBarRow()) * pictureWidth * 3;
  auto isLit = [&](int x) { return row[x * 3] > 200 && row[x * 3 + 1] < 80 && row[x * 3 + 2] < 80; };
  auto isGrey = [&](int x) { return row[x * 3] == 80 && row[x * 3 + 1] == 80 && row[x * 3 + 2] == 80; };
  int firstLit = 0;
  while (firstLit < pictureWidth && !isLit(firstLit)) ++firstLit;
  int litPixels = 0, greySegments = 0;
  const int barEnd = std::min(pictureWidth, firstLit + static_cast<int>(layout.BarWidth()));
  for (int x = firstLit; x < barEnd; ++x) {
    litPixels += isLit(x) ? 1 : 0;
    if (isGrey(x) && !isGrey(x - 1)) ++greySegments;
  }
  stbi_image_free(pixels);
  ASSERT_LT(firstLit, pictureWidth) << "no lit segment in " << picture;
  EXPECT_NEAR(litPixels, layout.LitSegmentWidth(), 2.0f) << picture;
  EXPECT_EQ(greySegments, 19) << picture;
}

}  // namespace
