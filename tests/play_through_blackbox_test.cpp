// The whole game played through its window, as a person plays it: the splash skipped, the
// options changed, a game steered to its end, initials typed, the high scores, the credits, a
// second game left through the pause menu, and Exit. The real binary runs on a display of the
// test's own with the validation layer on, against the test leaderboard server; every key and
// button is held across frames the game has drawn. Each screen's picture is kept in the build
// folder and pinned by a few pixels placed from the screens' layout.
//
// VEXBANE_PLAY_THROUGH_GAME_DIR names another staged game folder to play: the sanitizer
// build's, which a CTest entry of its own plays (tests/CMakeLists.txt); the normal build's is
// the default.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "leaderboard_server_process.h"
#include "support/game_process.h"
#include "support/ini_text.h"
#include "support/private_display.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WaitForText;

namespace {

// ---- temporary copy of the black-box harness, until it lives in tests/support ----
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

struct ScreenLayout {
  float W, H, S = 1.0f;
  float cx() const { return W * 0.5f; }
  float cy() const { return H * 0.5f; }
  float MenuButtonY(int k) const { return H * 0.5f + 70.0f * k * S + 25.0f * S; }
  float MenuButtonInsideX() const { return cx() - 90.0f * S; }
  float PauseButtonY(int k) const { return H * 0.5f - 20.0f * S + 80.0f * k * S + 30.0f * S; }
  float PauseButtonInsideX() const { return cx() - 115.0f * S; }
  float StudioTitleTop() const { return cy() - 100.0f; }
  float StudioTitleBottom() const { return StudioTitleTop() + 72.0f * 1.8f * S; }
  float PausedTitleTop() const { return H * 0.5f - 150.0f * S; }
  float PausedTitleBottom() const { return PausedTitleTop() + 72.0f * 2.0f * S; }
};

constexpr Rgb kBoardFrame{75, 170, 185};
constexpr int kFrameTolerance = 8;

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
  std::string Output() const { return ReadFile(out_); }
  std::string Errors() const { return ReadFile(err_); }
  std::string Diagnostics() const { return "\n--- stderr ---\n" + Errors() + "\n--- stdout (end) ---\n" + Tail(); }

  bool Await(const std::string& text, std::chrono::seconds timeout = 30s) {
    const std::size_t at = WaitForText(out_, text, mark_, timeout);
    if (at == std::string::npos) return false;
    mark_ = at + text.size();
    return true;
  }
  // Frames drawn from now on: those already written before the call do not count.
  bool AwaitFrames(int frames) {
    mark_ = std::max(mark_, ReadFile(out_).size());
    for (int i = 0; i < frames; ++i)
      if (!Await("Rendering screen: ", 10s)) return false;
    return true;
  }
  bool PressKeyUntil(const std::string& key, const std::string& expected) {
    driver_.KeyDown(window, key);
    const bool seen = Await(expected);
    driver_.KeyUp(window, key);
    return seen;
  }
  // The key held for a few drawn frames, then a few more frames with it up.
  bool PressKey(const std::string& key, int frames = 3) {
    driver_.KeyDown(window, key);
    const bool held = AwaitFrames(frames);
    driver_.KeyUp(window, key);
    return held && AwaitFrames(3);
  }
  bool Hover(float x, float y) {
    driver_.MoveMouse(window, x, y);
    return AwaitFrames(3);
  }
  bool Click(float x, float y) {
    if (!Hover(x, y)) return false;
    driver_.MouseButton(true);
    const bool held = AwaitFrames(3);
    driver_.MouseButton(false);
    return held;
  }
  void KeyDown(const std::string& key) { driver_.KeyDown(window, key); }
  void KeyUp(const std::string& key) { driver_.KeyUp(window, key); }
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
// ---- end of the temporary copy ----

const std::string kAccessId = "9a7e0ff1-0000-4000-8000-00000000e2e0";
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kYellow{255, 255, 0}, kCyan{0, 255, 255};
constexpr Rgb kChosenOption{255, 200, 0}, kUnlitSegment{80, 80, 80};

// Pixels of the box [x0, x1) x [y0, y1) close to the colour.
int CountIn(const Picture& picture, const Rgb& colour, int tolerance, float x0, float y0, float x1, float y1) {
  int count = 0;
  for (int y = std::max(0, static_cast<int>(y0)); y < std::min(picture.height, static_cast<int>(y1)); ++y)
    for (int x = std::max(0, static_cast<int>(x0)); x < std::min(picture.width, static_cast<int>(x1)); ++x)
      count += Picture::Near(picture.At(x, y), colour, tolerance);
  return count;
}

// Where the screens this play-through visits beyond the menus put things, from their layout
// at the start-up size (so the common scale S is 1).
struct PlayLayout : ScreenLayout {
  // The options screen scales by F, the mean of the ratios to 1920 by 1080; A is the side of
  // an arrow button. Text widths come from the menu font (DejaVu Sans, 32 px at F): a digit is
  // 0.636 of the font size, and "LOW", "MED" and "HI" together 5.645.
  float F() const { return (W / 1920.0f + H / 1080.0f) * 0.5f; }
  float A() const { return H * 0.04f; }
  float Em() const { return 32.0f * F(); }
  float LevelBarLeft() const {
    const float number = 2 * 0.636f * Em();
    return cx() - (W * 0.15f + A() + number + A() + W * 0.04f) * 0.5f + A() + W * 0.01f;
  }
  float LevelBarMiddleY() const { return H * 0.30f + A() * 0.5f; }
  float LevelUpX() const { return LevelBarLeft() + W * 0.15f + W * 0.01f + 2 * 0.636f * Em() + W * 0.01f + A() * 0.5f; }
  float SpeedRowLeft() const {
    return cx() - (5.645f * Em() + 2 * A() + 2 * W * 0.06f + W * 0.04f) * 0.5f;
  }
  float SpeedUpX() const { return SpeedRowLeft() + A() + W * 0.02f + 3 * W * 0.06f + A() * 0.5f; }
  float SpeedHiLeft() const { return SpeedRowLeft() + A() + W * 0.02f + 2 * W * 0.06f; }
  float SpeedRowMiddleY() const { return H * 0.45f + A() * 0.5f; }
  float StartInsideX() const { return cx() - W * 0.13f + 8.0f; }
  float StartY() const { return H * 0.82f + H * 0.03f; }
  // Game over: the title at a quarter of the height, "Return to Menu" (200 by 50) at three
  // quarters; the initials entry's letters 50 apart from the middle minus 60.
  float GameOverTitleTop() const { return H * 0.25f; }
  float ReturnY() const { return H * 0.75f + 25.0f * S; }
  float LettersTop() const { return H * 0.25f + 360.0f * S; }
  float LetterLeft(int k) const { return cx() - 60.0f * S + 50.0f * k * S; }
  // High scores scale by c = W / 1920: rows from 0.24 H + 43 c, 38 c apart.
  float c() const { return W / 1920.0f; }
  float TableRowTop(int i) const { return H * 0.24f + 43.0f * c() + 38.0f * c() * i; }
  float NameLeft() const { return cx() - 200.0f * c(); }
  float ScoreLeft() const { return cx() - 50.0f * c(); }
  float HighScoresBackY() const { return H * 0.85f + 25.0f * c(); }
  float HighScoresBackInsideX() const { return cx() - 90.0f * c(); }
  // Pause menu: a point of a button above its label, which fills nearly all its width.
  float PauseButtonTopInsideY(int k) const { return PauseButtonY(k) - 26.0f * S; }
  // Credits: BACK (200 by 50) at 0.92 of the height.
  float CreditsBackY() const { return H * 0.92f + 25.0f * S; }
};

int IniInt(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\n" + key);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + text.find('=', at) + 1);
}

// Where the expected lines are missing from the console, in order: each entry must start a
// line after the line matched by the entry before it.
std::string MissingInOrder(const std::string& console, const std::vector<std::string>& expected) {
  std::istringstream lines(console);
  std::string line;
  std::size_t matched = 0;
  while (matched < expected.size() && std::getline(lines, line)) {
    if (line.rfind(expected[matched], 0) == 0) ++matched;
  }
  return matched == expected.size() ? "" : "missing in order: \"" + expected[matched] + "\"";
}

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

fs::path GameFolderToPlay() {
  const char* chosen = std::getenv("VEXBANE_PLAY_THROUGH_GAME_DIR");
  return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path(VEXBANE_GAME_DIR);
}

TEST(PlayThroughBlackBox, TheWholeGameThroughItsWindow) {
  const fs::path staged = GameFolderToPlay();
  if (!fs::exists(staged / "bin" / "vexbane")) GTEST_SKIP() << "no game staged in " << staged << " (scripts/test builds it)";
  testsupport::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  ::setenv("DISPLAY", display.name().c_str(), 1);
  ::setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
  LeaderboardServerProcess server({kAccessId, true, "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1"});
  ASSERT_TRUE(server.started());

  // Twelve rows leave two above the viruses, so the first packet falls at least one row
  // before it can land: at one row a second, doubled by "HI", it stays a second or more, long
  // enough to be pictured, moved and turned. Dropped ten times faster, the packets pile up in
  // the middle and end the game in a few seconds.
  const testsupport::GameFolderCopy folder(staged);
  std::string settings = ReadFile(folder.root() / "defaults.ini");
  settings = testsupport::WithIniValue(settings, "Grid", "rows", "12");
  settings = testsupport::WithIniValue(settings, "Gameplay", "fallSpeed", "1");
  settings = testsupport::WithIniValue(settings, "OnlineLeaderboard", "host", server.host());
  settings = testsupport::WithIniValue(settings, "OnlineLeaderboard", "accessId", kAccessId);
  testsupport::WriteFile(folder.root() / "defaults.ini", settings);
  const PlayLayout layout{{static_cast<float>(IniInt(settings, "width")), static_cast<float>(IniInt(settings, "height"))}};
  ASSERT_GT(layout.W, 0.0f);
  const fs::path shots = VEXBANE_SCREENSHOT_DIR;
  fs::create_directories(shots);
  // Another staged folder's pictures carry its parent's name, so two runs side by side
  // never write one file.
  const std::string prefix =
      "play_through_" + (staged == fs::path(VEXBANE_GAME_DIR) ? "" : staged.parent_path().filename().string() + "_");
  const auto shot = [&](const char* name) { return shots / (prefix + name + ".png"); };

  DrivenGame game(folder);
  game.window = game.FindWindow("Vexbane");
  ASSERT_FALSE(game.window.empty()) << game.Diagnostics();

  // The splash, once the studio's name has faded in (it runs in real time), then Space.
  Picture splash;
  bool studioShown = false;
  for (const auto deadline = std::chrono::steady_clock::now() + 30s;
       !studioShown && std::chrono::steady_clock::now() < deadline;) {
    ASSERT_TRUE(game.Screenshot(shot("splash"), splash)) << game.Diagnostics();
    studioShown = splash.Count(kGreen, 4, layout.StudioTitleTop(), layout.StudioTitleBottom()) > 3000;
  }
  ASSERT_TRUE(studioShown) << game.Diagnostics();
  ASSERT_EQ(splash.width, static_cast<int>(layout.W));
  ASSERT_TRUE(game.PressKeyUntil("space", "[Splash] User skipped splash screens")) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();

  // The menu: "Options" hovered is filled red, "Play" above it stays clear.
  ASSERT_TRUE(game.Hover(layout.cx(), layout.MenuButtonY(1))) << game.Diagnostics();
  Picture menu;
  ASSERT_TRUE(game.Screenshot(shot("main_menu"), menu));
  EXPECT_TRUE(Picture::Near(menu.At(layout.MenuButtonInsideX(), layout.MenuButtonY(1)), kRed, 2))
      << Show(menu.At(layout.MenuButtonInsideX(), layout.MenuButtonY(1)));
  EXPECT_LT(menu.At(layout.MenuButtonInsideX(), layout.MenuButtonY(0)).r, 100);
  ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(1))) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: OPTIONS")) << game.Diagnostics();

  // Options: the virus level up twice to 3, the speed up once to "HI".
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(game.Click(layout.LevelUpX(), layout.LevelBarMiddleY())) << game.Diagnostics();
  ASSERT_TRUE(game.Click(layout.SpeedUpX(), layout.SpeedRowMiddleY())) << game.Diagnostics();
  ASSERT_TRUE(game.Hover(layout.StartInsideX(), layout.StartY())) << game.Diagnostics();
  Picture options;
  ASSERT_TRUE(game.Screenshot(shot("options"), options));
  EXPECT_TRUE(Picture::Near(options.At(layout.StartInsideX(), layout.StartY()), kGreen, 2))
      << "START hovered " << Show(options.At(layout.StartInsideX(), layout.StartY()));
  // Three of the twenty segments lit: the red of their middles, the grey of the rest.
  const float segment = layout.W * 0.15f / 20.0f;
  for (int i = 0; i < 20; ++i) {
    const Rgb middle = options.At(layout.LevelBarLeft() + (i + 0.5f) * segment, layout.LevelBarMiddleY());
    if (i < 3)
      EXPECT_TRUE(middle.r > 190 && middle.g < 60 && middle.b < 60) << "segment " << i << " lit " << Show(middle);
    else
      EXPECT_TRUE(Picture::Near(middle, kUnlitSegment, 3)) << "segment " << i << " unlit " << Show(middle);
  }
  // "HI" in the chosen colour, the other speeds not.
  const float speedTop = layout.H * 0.45f, speedBottom = speedTop + layout.A();
  EXPECT_GT(CountIn(options, kChosenOption, 3, layout.SpeedHiLeft() - 2, speedTop, layout.SpeedUpX(), speedBottom), 15);
  EXPECT_EQ(CountIn(options, kChosenOption, 3, 0, speedTop, layout.SpeedHiLeft() - 2, speedBottom), 0);

  ASSERT_TRUE(game.Click(layout.StartInsideX(), layout.StartY())) << game.Diagnostics();
  ASSERT_TRUE(game.Await("[Play] Starting new game...")) << game.Diagnostics();
  // The first packet, moved left and turned upright before it lands.
  ASSERT_TRUE(game.Await("[Spawn] Creating new piece")) << game.Diagnostics();
  ASSERT_TRUE(game.PressKeyUntil("Left", "[Move] Horizontal shift LEFT")) << game.Diagnostics();
  ASSERT_TRUE(game.PressKeyUntil("space", "[Rotate] SUCCESS")) << game.Diagnostics();
  {
    const std::string console = game.Output();
    const std::size_t first = console.find("[Spawn] Creating new piece", console.find("START Button Pressed"));
    const std::string steered = console.substr(first + 1, console.find("[Rotate] SUCCESS", first) - first);
    EXPECT_EQ(steered.find("[Spawn] Creating new piece"), std::string::npos)
        << "the first packet landed before it was turned:\n" << steered;
  }
  ASSERT_TRUE(game.AwaitFrames(4));
  Picture hud;
  ASSERT_TRUE(game.Screenshot(shot("hud"), hud));
  EXPECT_GT(hud.Count(kBoardFrame, kFrameTolerance), 5000) << "the board's frame";
  // "LEVEL 1" in yellow in its box at the top middle; the viruses left in red in theirs.
  EXPECT_GT(CountIn(hud, kYellow, 4, layout.W * 0.425f, 0, layout.W * 0.575f, layout.H * 0.09f), 40);
  EXPECT_GT(CountIn(hud, kRed, 4, layout.W * 0.12f, layout.H * 0.18f, layout.W * 0.27f, layout.H * 0.28f), 50);

  // From now on Down stays held, so every packet drops, until the game is over and the
  // initials entry has read it: held from before the entry's first frame, it counts there as
  // one press, which turns the first letter from A to Z.
  game.KeyDown("Down");
  const bool ended = game.Await("[GAME OVER] Cannot spawn", 120s) && game.Await("[OnlineAPI] Rank: 1\n") &&
                    game.Await("Rendering screen: GAME_OVER") && game.AwaitFrames(3);
  game.KeyUp("Down");
  ASSERT_TRUE(ended) << game.Diagnostics();

  // Initials "ZBC": Left wraps the first letter to the third, Up goes C, Left again and Up B.
  for (const char* key : {"Left", "Up", "Up", "Left", "Up"}) ASSERT_TRUE(game.PressKey(key)) << key;
  Picture entry;
  ASSERT_TRUE(game.Screenshot(shot("initials_entry"), entry));
  EXPECT_GT(entry.Count(kYellow, 4, layout.GameOverTitleTop(), layout.GameOverTitleTop() + 80), 2000) << "title";
  const float lettersBottom = layout.LettersTop() + 40;
  for (int k : {0, 2})
    EXPECT_GT(CountIn(entry, kGreen, 4, layout.LetterLeft(k), layout.LettersTop(), layout.LetterLeft(k) + 30, lettersBottom), 50)
        << "letter " << k << " not selected";
  ASSERT_TRUE(game.PressKeyUntil("Return", "[LocalFile] ? Successfully saved to local file!")) << game.Diagnostics();

  // The game-over screen, "Return to Menu" hovered.
  ASSERT_TRUE(game.Hover(layout.cx(), layout.ReturnY())) << game.Diagnostics();
  Picture over;
  ASSERT_TRUE(game.Screenshot(shot("game_over"), over));
  EXPECT_GT(over.Count(kRed, 4, layout.GameOverTitleTop(), layout.GameOverTitleTop() + 80), 3000) << "SYSTEM COMPROMISED";
  EXPECT_TRUE(Picture::Near(over.At(layout.MenuButtonInsideX(), layout.ReturnY()), kRed, 2))
      << Show(over.At(layout.MenuButtonInsideX(), layout.ReturnY()));
  ASSERT_TRUE(game.Click(layout.cx(), layout.ReturnY())) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();

  // High Scores: the typed initials in yellow on the first row beside the server's score.
  ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(2))) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: LEADERBOARD")) << game.Diagnostics();
  ASSERT_TRUE(game.Hover(layout.HighScoresBackInsideX(), layout.HighScoresBackY())) << game.Diagnostics();
  Picture scores;
  ASSERT_TRUE(game.Screenshot(shot("high_scores"), scores));
  const float row0 = layout.TableRowTop(0), row1 = layout.TableRowTop(1);
  EXPECT_GT(CountIn(scores, kYellow, 4, layout.NameLeft(), row0, layout.ScoreLeft(), row1), 25) << "the initials";
  EXPECT_GT(CountIn(scores, kCyan, 4, layout.ScoreLeft(), row0, layout.cx() + 120 * layout.c(), row1), 10) << "score";
  EXPECT_TRUE(Picture::Near(scores.At(layout.HighScoresBackInsideX(), layout.HighScoresBackY()), kRed, 2))
      << Show(scores.At(layout.HighScoresBackInsideX(), layout.HighScoresBackY()));
  ASSERT_TRUE(game.Click(layout.HighScoresBackInsideX(), layout.HighScoresBackY())) << game.Diagnostics();
  ASSERT_TRUE(game.Await("[Leaderboard] Returning to main menu")) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();

  // Credits, scrolled up with Up held for a while: the red game title has risen into view.
  ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(3))) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: CREDITS")) << game.Diagnostics();
  ASSERT_TRUE(game.PressKey("Up", 60));
  ASSERT_TRUE(game.Hover(layout.MenuButtonInsideX(), layout.CreditsBackY())) << game.Diagnostics();
  Picture credits;
  ASSERT_TRUE(game.Screenshot(shot("credits"), credits));
  EXPECT_TRUE(Picture::Near(credits.At(layout.MenuButtonInsideX(), layout.CreditsBackY()), kRed, 2))
      << Show(credits.At(layout.MenuButtonInsideX(), layout.CreditsBackY()));
  EXPECT_GT(credits.Count(kRed, 4, 0, layout.H * 0.9f), 1000) << "the title line";
  ASSERT_TRUE(game.Click(layout.cx(), layout.CreditsBackY())) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();

  // A second game, paused, left through the pause menu's "MAIN MENU".
  ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(0))) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: IN_GAME_HUD")) << game.Diagnostics();
  ASSERT_TRUE(game.PressKeyUntil("Escape", "Rendering screen: PAUSE_MENU")) << game.Diagnostics();
  ASSERT_TRUE(game.Hover(layout.cx(), layout.PauseButtonY(1))) << game.Diagnostics();
  Picture pause;
  ASSERT_TRUE(game.Screenshot(shot("pause_menu"), pause));
  EXPECT_EQ(pause.Count(kBoardFrame, kFrameTolerance), 0) << "the board is veiled";
  EXPECT_GT(pause.Count(kYellow, 4, layout.PausedTitleTop(), layout.PausedTitleBottom()), 3000);
  EXPECT_TRUE(Picture::Near(pause.At(layout.PauseButtonInsideX(), layout.PauseButtonTopInsideY(1)), kGreen, 2))
      << Show(pause.At(layout.PauseButtonInsideX(), layout.PauseButtonTopInsideY(1)));
  ASSERT_TRUE(game.Click(layout.cx(), layout.PauseButtonY(1))) << game.Diagnostics();
  ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();

  ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(4))) << game.Diagnostics();
  int status = -1;
  ASSERT_TRUE(game.WaitForExit(60s, status)) << game.Diagnostics();
  EXPECT_EQ(status, 0) << game.Diagnostics();

  const std::string console = game.Output();
  const std::size_t saving = console.find("\n=== SAVING HIGH SCORE ===\nInitials: ZBC\nScore: ");
  ASSERT_NE(saving, std::string::npos) << game.Diagnostics();
  const std::string score = std::to_string(std::atoi(console.c_str() + console.find("Score: ", saving) + 7));
  const std::vector<std::string> expected = {
      "[Splash] User skipped splash screens",
      "Rendering screen: MAIN_MENU",
      "[MainMenu] Options button clicked",
      "[MainMenu] State set to OPTIONS: 5",
      "Previous: MAIN_MENU -> Current: OPTIONS",
      "START Button Pressed - Starting game with settings:",
      "  Virus Level: 3 (14 viruses)",
      "  Speed: 2 (multiplier: 2)",
      "  Music: 0",
      "[Play] Starting new game...",
      "[Play] Starting at Level 1",
      "Previous: OPTIONS -> Current: IN_GAME_HUD",
      "[Move] Horizontal shift LEFT",
      "[Rotate] SUCCESS at ",
      "[GAME OVER] Cannot spawn",
      "Previous: IN_GAME_HUD -> Current: GAME_OVER",
      "=== NEW HIGH SCORE DETECTED ===",
      "Score: " + score,
      "Online leaderboard: YES",
      "[OnlineAPI] Rank: 1",
      "=== SAVING HIGH SCORE ===",
      "Initials: ZBC",
      "[OnlineAPI] Attempting to save score to online leaderboard...",
      "Successfully saved score: " + score,
      "[OnlineAPI] ? Score successfully saved to online leaderboard!",
      "[LocalFile] Updated entry with initials: ZBC",
      "[LocalFile] ? Successfully saved to local file!",
      "[GameOver] Returning to main menu, state set to: 0",
      "Previous: GAME_OVER -> Current: MAIN_MENU",
      "[MainMenu] High Scores button clicked",
      "Previous: MAIN_MENU -> Current: LEADERBOARD",
      "=== LEADERBOARD SCREEN REFRESH ===",
      "[DISPLAY] Rank #1 showing API score: " + score,
      "[Leaderboard] Returning to main menu",
      "[MainMenu] Credits button clicked",
      "Previous: MAIN_MENU -> Current: CREDITS",
      "Previous: CREDITS -> Current: MAIN_MENU",
      "[Play] Starting new game...",
      "Previous: MAIN_MENU -> Current: IN_GAME_HUD",
      "Previous: IN_GAME_HUD -> Current: PAUSE_MENU",
      "[Pause] Main Menu button pressed - returning to main menu",
      "Previous: PAUSE_MENU -> Current: MAIN_MENU",
      "[Cleanup] Destroying renderer...",
  };
  EXPECT_EQ(MissingInOrder(console, expected), "") << game.Diagnostics();
  const std::vector<std::string> shutdown =
      LinesBetween(console, "[Cleanup] Destroying renderer...", "[Cleanup] Renderer destroyed");
  ASSERT_GE(shutdown.size(), 4u) << game.Diagnostics();
  EXPECT_EQ(shutdown[1], "[VulkanRenderer] Starting cleanup...");
  EXPECT_EQ(shutdown[shutdown.size() - 2], "[VulkanRenderer] Cleanup complete");
  EXPECT_EQ(console.find("Validation"), std::string::npos) << game.Diagnostics();
  EXPECT_EQ(game.Errors(), "") << "no sanitizer or validation report, nothing on standard error";
  EXPECT_EQ(console.find(kAccessId), std::string::npos) << "the access identifier was printed";

  // The score reached the local table under the typed initials, and the server's board.
  const std::string table = ReadFile(folder.bin() / "highscores.dat");
  EXPECT_EQ(table.rfind("ZBC|" + score + "|", 0), 0u) << table;
  EXPECT_EQ(server.StoredScores(), score + ",-1,-1,-1,-1,-1,-1,-1,-1,-1");
  // The configuration the game ran with, saved at exit for its owner's eyes only: it holds
  // the access identifier.
  const fs::path saved = folder.root() / "saved.ini";
  const std::string savedText = ReadFile(saved);
  EXPECT_NE(savedText.find("\nrows=12\n"), std::string::npos) << savedText;
  EXPECT_NE(savedText.find(server.host()), std::string::npos) << savedText;
  struct stat savedMode {};
  ASSERT_EQ(::stat(saved.c_str(), &savedMode), 0);
  EXPECT_EQ(savedMode.st_mode & 0777, 0600u);
}

}  // namespace
