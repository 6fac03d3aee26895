// The real game binary driven through its screens on a display of its own, keys and buttons
// held across frames as a person holds them: Space skips the splash, "Play" starts a game,
// Escape pauses it, "CONTINUE" and "MAIN MENU" leave the pause menu, "Exit" ends the program.
// Buttons are found from the screens' layout at the window's size; each screen's picture is
// kept in the build folder and pinned by a few pixels.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/game_process.h"
#include "support/private_display.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WaitForText;

namespace {

struct Rgb {
  int r, g, b;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  bool Load(const fs::path& file) {
    int channels = 0;
    unsigned char* pixels = stbi_load(file.c_str(), &width, &height, &channels, 3);
    if (pixels == nullptr) return false;
    rgb.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 3);
    stbi_image_free(pixels);
    return true;
  }
  Rgb At(float x, float y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
  // Pixels of rows [top, bottom) close to the colour.
  int Count(const Rgb& colour, int tolerance, float top = 0.0f, float bottom = 1e9f) const {
    int count = 0;
    const int first = std::max(0, static_cast<int>(top));
    const int last = std::min(height, static_cast<int>(bottom));
    for (int y = first; y < last; ++y)
      for (int x = 0; x < width; ++x) count += Near(At(x, y), colour, tolerance);
    return count;
  }
  static bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
  }
};

std::string Show(const Rgb& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Where the screens put things, from their layout at the window's client size W x H. The
// window keeps the size it opened with, so the screens' scale S is 1.
struct ScreenLayout {
  float W, H, S = 1.0f;
  float cx() const { return W * 0.5f; }
  float cy() const { return H * 0.5f; }
  // Main menu: button k (Play, Options, High Scores, Credits, Exit), 200 by 50 from H/2 + 70 k.
  float MenuButtonY(int k) const { return H * 0.5f + 70.0f * k * S + 25.0f * S; }
  float MenuButtonInsideX() const { return cx() - 90.0f * S; }  // clear of the label
  // Pause menu: CONTINUE (0) and MAIN MENU (1), 250 by 60 from H/2 - 20 and 80 apart.
  float PauseButtonY(int k) const { return H * 0.5f - 20.0f * S + 80.0f * k * S + 30.0f * S; }
  float PauseButtonInsideX() const { return cx() - 115.0f * S; }
  // Title rows: the studio's name (72 px font at 1.8) and "PAUSED" (at 2).
  float StudioTitleTop() const { return cy() - 100.0f; }
  float StudioTitleBottom() const { return StudioTitleTop() + 72.0f * 1.8f * S; }
  float PausedTitleTop() const { return H * 0.5f - 150.0f * S; }
  float PausedTitleBottom() const { return PausedTitleTop() + 72.0f * 2.0f * S; }
};

constexpr Rgb kBoardFrame{75, 170, 185};  // the level's frame around the grid
constexpr int kFrameTolerance = 8;

std::vector<std::string> LinesBetween(const std::string& text, const std::string& first, const std::string& last) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  bool inside = false;
  for (std::string line; std::getline(stream, line);) {
    if (line == first) inside = true;
    if (inside) lines.push_back(line);
    if (inside && line == last) break;
  }
  return lines;
}

// The running game: its console files, a frame count read from its per-frame line, and the
// window's keys and buttons held across frames.
class DrivenGame {
 public:
  explicit DrivenGame(const testsupport::GameFolderCopy& game)
      : out_(game.root().parent_path() / "game.out"), err_(game.root().parent_path() / "game.err") {
    pid_ = testsupport::detail::Spawn({(game.bin() / "vexbane").string()}, game.bin(), out_, err_, true);
  }
  ~DrivenGame() {
    if (ended_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  std::string window;
  std::string FindWindow(const std::string& title) { return driver_.FindWindow(title); }
  const fs::path& out() const { return out_; }
  std::string Output() const { return ReadFile(out_); }
  std::string Errors() const { return ReadFile(err_); }
  std::string Diagnostics() const { return "\n--- stderr ---\n" + Errors() + "\n--- stdout (end) ---\n" + Tail(); }

  // Waits for the text after everything already read; false when it never came.
  bool Await(const std::string& text, std::chrono::seconds timeout = 30s) {
    const std::size_t at = WaitForText(out_, text, mark_, timeout);
    if (at == std::string::npos) return false;
    mark_ = at + text.size();
    return true;
  }
  // Waits until the screens have drawn this many more frames.
  bool AwaitFrames(int frames) {
    for (int i = 0; i < frames; ++i)
      if (!Await("Rendering screen: ", 10s)) return false;
    return true;
  }
  // Holds the key until the game shows the expected line, then lets go.
  bool PressKeyUntil(const std::string& key, const std::string& expected) {
    driver_.KeyDown(window, key);
    const bool seen = Await(expected);
    driver_.KeyUp(window, key);
    return seen;
  }
  bool Hover(float x, float y) {
    driver_.MoveMouse(window, x, y);
    return AwaitFrames(3);
  }
  // Points at the place and clicks, the button held for a few frames.
  bool Click(float x, float y) {
    if (!Hover(x, y)) return false;
    driver_.MouseButton(true);
    const bool held = AwaitFrames(3);
    driver_.MouseButton(false);
    return held;
  }
  bool Screenshot(const fs::path& file, Picture& picture) {
    return driver_.Screenshot(window, file) && picture.Load(file);
  }
  bool WaitForExit(std::chrono::seconds timeout, int& status) {
    ended_ = testsupport::detail::Wait(pid_, timeout, status);
    return ended_;
  }

 private:
  std::string Tail() const {
    const std::string text = Output();
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
  }

  testsupport::WindowDriver driver_;
  fs::path out_, err_;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::size_t mark_ = 0;
};

TEST(ScreensBlackBox, SplashMenuGamePauseAndExitInTheRealWindow) {
  testsupport::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  ::setenv("DISPLAY", display.name().c_str(), 1);
  const fs::path shots = VEXBANE_SCREENSHOT_DIR;
  fs::create_directories(shots);
  testsupport::GameFolderCopy folder;
  DrivenGame game(folder);
  game.window = game.FindWindow("Vexbane");
  ASSERT_FALSE(game.window.empty()) << game.Diagnostics();

  // The splash: the studio's name in full green once its fade-in is over. The sequence runs
  // in real time, so its pictures are taken until that phase shows.
  Picture splash;
  ScreenLayout layout{0.0f, 0.0f};
  bool studioShown = false;
  for (const auto deadline = std::chrono::steady_clock::now() + 30s;
       !studioShown && std::chrono::steady_clock::now() < deadline;) {
    ASSERT_TRUE(game.Screenshot(shots / "splash.png", splash)) << game.Diagnostics();
    layout = ScreenLayout{static_cast<float>(splash.width), static_cast<float>(splash.height)};
    studioShown = splash.Count({0, 255, 0}, 4, layout.StudioTitleTop(), layout.StudioTitleBottom()) > 3000;
  }
  ASSERT_TRUE(studioShown) << "no picture of the studio's screen" << game.Diagnostics();
  EXPECT_EQ(splash.Count({0, 255, 0}, 4, 0.0f, layout.StudioTitleTop()), 0) << "nothing bright above the title";
  EXPECT_TRUE(Picture::Near(splash.At(layout.W * 0.05f, layout.cy()), {0, 0, 0}, 2))
      << Show(splash.At(layout.W * 0.05f, layout.cy()));

  // Space skips the rest; the menu follows on the next frame.
  ASSERT_TRUE(game.PressKeyUntil("space", "[Splash] User skipped splash screens")) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();

  // The pointer on "Play" fills it red; the other buttons stay clear.
  ASSERT_TRUE(game.Hover(layout.cx(), layout.MenuButtonY(0))) << game.Diagnostics();
  Picture menu;
  ASSERT_TRUE(game.Screenshot(shots / "main_menu.png", menu));
  EXPECT_TRUE(Picture::Near(menu.At(layout.MenuButtonInsideX(), layout.MenuButtonY(0)), {255, 0, 0}, 2))
      << Show(menu.At(layout.MenuButtonInsideX(), layout.MenuButtonY(0)));
  EXPECT_LT(menu.At(layout.MenuButtonInsideX(), layout.MenuButtonY(1)).r, 100);
  EXPECT_GT(menu.Count({255, 0, 0}, 4, layout.H * 0.25f, layout.H * 0.4f), 1000) << "the red title";

  // "Play" starts a game; the board shows in its frame under the heads-up display.
  ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(0))) << game.Diagnostics();
  ASSERT_TRUE(game.Await("[Play] Starting new game...")) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: IN_GAME_HUD")) << game.Diagnostics();
  ASSERT_TRUE(game.AwaitFrames(10));
  Picture hud;
  ASSERT_TRUE(game.Screenshot(shots / "hud.png", hud));
  const int framePixels = hud.Count(kBoardFrame, kFrameTolerance);
  EXPECT_GT(framePixels, 5000) << "the board's frame";

  // Escape pauses: the veil darkens the board, "PAUSED" stands in yellow, and the pointer
  // on "CONTINUE" fills it green.
  ASSERT_TRUE(game.PressKeyUntil("Escape", "Rendering screen: PAUSE_MENU")) << game.Diagnostics();
  ASSERT_TRUE(game.Hover(layout.cx(), layout.PauseButtonY(0))) << game.Diagnostics();
  Picture pause;
  ASSERT_TRUE(game.Screenshot(shots / "pause_menu.png", pause));
  EXPECT_EQ(pause.Count(kBoardFrame, kFrameTolerance), 0) << "the board is veiled";
  int darkened = 0;
  for (int y = 0; y < hud.height; ++y) {
    for (int x = 0; x < hud.width; ++x) {
      if (!Picture::Near(hud.At(x, y), kBoardFrame, kFrameTolerance)) continue;
      const Rgb veiled = pause.At(x, y);
      darkened += veiled.r < kBoardFrame.r / 3 && veiled.g < kBoardFrame.g / 3 && veiled.b < kBoardFrame.b / 3;
    }
  }
  EXPECT_GT(darkened, framePixels * 9 / 10) << "the frame shows through the veil, darker";
  EXPECT_GT(pause.Count({255, 255, 0}, 4, layout.PausedTitleTop(), layout.PausedTitleBottom()), 3000);
  EXPECT_TRUE(Picture::Near(pause.At(layout.PauseButtonInsideX(), layout.PauseButtonY(0)), {0, 255, 0}, 2))
      << Show(pause.At(layout.PauseButtonInsideX(), layout.PauseButtonY(0)));

  // "CONTINUE" goes back to the game, "MAIN MENU" (after another pause) to the menu.
  ASSERT_TRUE(game.Click(layout.cx(), layout.PauseButtonY(0))) << game.Diagnostics();
  ASSERT_TRUE(game.Await("[Pause] Continue button pressed - resuming game")) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: IN_GAME_HUD")) << game.Diagnostics();
  ASSERT_TRUE(game.PressKeyUntil("Escape", "Rendering screen: PAUSE_MENU")) << game.Diagnostics();
  ASSERT_TRUE(game.Click(layout.cx(), layout.PauseButtonY(1))) << game.Diagnostics();
  ASSERT_TRUE(game.Await("[Pause] Main Menu button pressed - returning to main menu")) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();

  // "Exit" ends the program; the renderer shuts down after the loop.
  ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(4))) << game.Diagnostics();
  int status = -1;
  ASSERT_TRUE(game.WaitForExit(60s, status)) << game.Diagnostics();
  EXPECT_EQ(status, 0) << game.Diagnostics();
  const std::vector<std::string> shutdown =
      LinesBetween(game.Output(), "[Cleanup] Destroying renderer...", "[Cleanup] Renderer destroyed");
  ASSERT_GE(shutdown.size(), 4u) << game.Diagnostics();
  EXPECT_EQ(shutdown[1], "[VulkanRenderer] Starting cleanup...");
  EXPECT_EQ(shutdown[shutdown.size() - 2], "[VulkanRenderer] Cleanup complete");
  EXPECT_EQ(shutdown.back(), "[Cleanup] Renderer destroyed");
  EXPECT_EQ(game.Errors(), "") << "nothing but the game's own lines, and those go to standard output";
}

}  // namespace
