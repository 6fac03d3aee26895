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
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "leaderboard_server_process.h"
#include "support/driven_game.h"
#include "support/ini_text.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::DrivenGame;
using testsupport::kBoardFrame;
using testsupport::kFrameTolerance;
using testsupport::Picture;
using testsupport::ReadFile;
using testsupport::Rgb;
using testsupport::Show;

namespace {

const std::string kAccessId = "9a7e0ff1-0000-4000-8000-00000000e2e0";
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kYellow{255, 255, 0}, kCyan{0, 255, 255};
constexpr Rgb kChosenOption{255, 200, 0}, kUnlitSegment{80, 80, 80};

// Pixels of the box close to the colour.
int CountNear(const Picture& picture, const testsupport::ScreenLayout::Box& box, const Rgb& colour, int tolerance = 4) {
    return picture.Count(static_cast<int>(box.x0), static_cast<int>(box.y0), static_cast<int>(box.x1),
                         static_cast<int>(box.y1), [&](int r, int g, int b) {
                             return Picture::Near({r, g, b}, colour, tolerance);
                         });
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

fs::path GameFolderToPlay() {
    const char* chosen = std::getenv("VEXBANE_PLAY_THROUGH_GAME_DIR");
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path(VEXBANE_GAME_DIR);
}

TEST(PlayThroughBlackBox, TheWholeGameThroughItsWindow) {
    const fs::path staged = GameFolderToPlay();
    if (!fs::exists(staged / "bin" / "vexbane"))
        GTEST_SKIP() << "no game staged in " << staged << " (scripts/test builds it)";
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
    LeaderboardServerProcess server({kAccessId, true, "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1"});
    ASSERT_TRUE(server.started());

    // Twelve rows leave two above the viruses, so the first packet falls at least one row
    // before it can land: at one row a second, doubled by "HI", it stays a second or more, long
    // enough to be moved and turned. Dropped ten times faster, the packets pile up in the middle
    // and end the game in a few seconds.
    const testsupport::GameFolderCopy folder(staged);
    std::string settings = ReadFile(folder.root() / "defaults.ini");
    settings = testsupport::WithIniValue(settings, "Grid", "rows", "12");
    settings = testsupport::WithIniValue(settings, "Gameplay", "fallSpeed", "1");
    settings = testsupport::WithIniValue(settings, "OnlineLeaderboard", "host", server.host());
    settings = testsupport::WithIniValue(settings, "OnlineLeaderboard", "accessId", kAccessId);
    testsupport::WriteFile(folder.root() / "defaults.ini", settings);
    // Another staged folder's pictures carry its parent's name, so two runs side by side
    // never write one file.
    const std::string prefix =
        "play_through_" + (staged == fs::path(VEXBANE_GAME_DIR) ? "" : staged.parent_path().filename().string() + "_");
    const auto shot = [&](const char* name) { return prefix + name + ".png"; };

    DrivenGame game(folder);
    ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
    const testsupport::ScreenLayout layout = game.Layout();
    ASSERT_GT(layout.W, 0.0f) << game.Diagnostics();

    // The splash, once the studio's name has faded in (it runs in real time), then Space.
    Picture splash;
    ASSERT_TRUE(game.ScreenshotUntil(shot("splash"), splash, [&](const Picture& picture) {
        return picture.Count(kGreen, 4, layout.StudioTitleTop(), layout.StudioTitleBottom()) > 3000;
    })) << game.Diagnostics();
    ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();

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
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(game.Click(layout.LevelUpX(), layout.LevelArrowsY())) << game.Diagnostics();
    ASSERT_TRUE(game.Click(layout.SpeedUpX(), layout.SpeedArrowsY())) << game.Diagnostics();
    ASSERT_TRUE(game.Hover(layout.OptionsStartInsideX(), layout.OptionsStartY())) << game.Diagnostics();
    Picture options;
    ASSERT_TRUE(game.Screenshot(shot("options"), options));
    EXPECT_TRUE(Picture::Near(options.At(layout.OptionsStartInsideX(), layout.OptionsStartY()), kGreen, 2))
        << "START hovered " << Show(options.At(layout.OptionsStartInsideX(), layout.OptionsStartY()));
    // Three of the twenty segments lit: the red of their middles, the grey of the rest.
    const float segment = layout.LevelBarWidth() / 20.0f;
    for (int i = 0; i < 20; ++i) {
        const Rgb middle = options.At(layout.LevelBarLeft() + (i + 0.5f) * segment, layout.LevelArrowsY());
        if (i < 3)
            EXPECT_TRUE(testsupport::IsRed(middle.r, middle.g, middle.b)) << "segment " << i << " lit " << Show(middle);
        else
            EXPECT_TRUE(Picture::Near(middle, kUnlitSegment, 3)) << "segment " << i << " unlit " << Show(middle);
    }
    // "HI" in the chosen colour, the other speeds not.
    const float hi = layout.SpeedChoiceLeft(2) - 2.0f;
    EXPECT_GT(CountNear(options, {hi, layout.SpeedRowTop(), layout.SpeedUpX(), layout.SpeedRowBottom()}, kChosenOption),
              15);
    EXPECT_EQ(CountNear(options, {0, layout.SpeedRowTop(), hi, layout.SpeedRowBottom()}, kChosenOption), 0);
    ASSERT_TRUE(game.Click(layout.OptionsStartInsideX(), layout.OptionsStartY())) << game.Diagnostics();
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
            << "the first packet landed before it was turned:\n"
            << steered;
    }
    ASSERT_TRUE(game.AwaitFrames(4));
    Picture hud;
    ASSERT_TRUE(game.Screenshot(shot("hud"), hud));
    EXPECT_GT(hud.Count(kBoardFrame, kFrameTolerance), 5000) << "the board's frame";
    EXPECT_GT(CountNear(hud, layout.HudLevelBox(), kYellow), 40) << "LEVEL 1";
    EXPECT_GT(CountNear(hud, layout.HudVirusesLeftBox(), kRed), 50) << "the viruses left";

    // From now on Down stays held, so every packet drops, until the game is over and the
    // initials entry has read it: held from before the entry's first frame, it counts there as
    // one press, which turns the first letter from A to Z.
    ASSERT_TRUE(game.PressKeyUntil("Down", [&] {
        return game.Await("[GAME OVER] Cannot spawn", 120s) && game.Await("[OnlineAPI] Rank: 1\n") &&
               game.AwaitFrames(3, "GAME_OVER");
    })) << game.Diagnostics();

    // Initials "ZBC": Left wraps the first letter to the third, Up goes C, Left again and Up B.
    for (const char* key : {"Left", "Up", "Up", "Left", "Up"}) ASSERT_TRUE(game.PressKey(key)) << key;
    Picture entry;
    ASSERT_TRUE(game.Screenshot(shot("initials_entry"), entry));
    EXPECT_GT(entry.Count(kYellow, 4, layout.GameOverTitleTop(), layout.GameOverTitleTop() + 80), 2000) << "title";
    // Measured at 1280x720: "Z" gives about 90 pixels of that green and "C" about 55; the
    // selected letter, drawn in yellow, and an empty place give none.
    for (int k : {0, 2}) {
        const testsupport::ScreenLayout::Box letter{layout.InitialLeft(k), layout.InitialsTop(),
                                                    layout.InitialLeft(k) + 30, layout.InitialsTop() + 40};
        EXPECT_GT(CountNear(entry, letter, kGreen), 20) << "letter " << k << " not selected";
    }
    ASSERT_TRUE(game.PressKeyUntil("Return", "[LocalFile] ? Successfully saved to local file!")) << game.Diagnostics();

    // The game-over screen, "Return to Menu" hovered.
    ASSERT_TRUE(game.Hover(layout.cx(), layout.ReturnToMenuY())) << game.Diagnostics();
    Picture over;
    ASSERT_TRUE(game.Screenshot(shot("game_over"), over));
    EXPECT_GT(over.Count(kRed, 4, layout.GameOverTitleTop(), layout.GameOverTitleTop() + 80), 3000)
        << "SYSTEM COMPROMISED";
    EXPECT_TRUE(Picture::Near(over.At(layout.MenuButtonInsideX(), layout.ReturnToMenuY()), kRed, 2))
        << Show(over.At(layout.MenuButtonInsideX(), layout.ReturnToMenuY()));
    ASSERT_TRUE(game.Click(layout.cx(), layout.ReturnToMenuY())) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();

    // High Scores: the typed initials in yellow on the first row beside the server's score.
    ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(2))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Rendering screen: LEADERBOARD")) << game.Diagnostics();
    ASSERT_TRUE(game.Hover(layout.HighScoresBackInsideX(), layout.HighScoresBackY())) << game.Diagnostics();
    Picture scores;
    ASSERT_TRUE(game.Screenshot(shot("high_scores"), scores));
    const float rowTop = layout.HighScoresRowTop(0), rowBottom = layout.HighScoresRowBottom(0);
    EXPECT_GT(CountNear(scores, {layout.HighScoresColumnX(1), rowTop, layout.HighScoresColumnX(2), rowBottom}, kYellow),
              25)
        << "the initials";
    // Measured: the score "0" gives about 16 pixels of that cyan, an empty cell none.
    EXPECT_GT(CountNear(scores, {layout.HighScoresColumnX(2), rowTop, layout.HighScoresColumnX(3), rowBottom}, kCyan),
              5)
        << "the score";
    EXPECT_TRUE(Picture::Near(scores.At(layout.HighScoresBackInsideX(), layout.HighScoresBackY()), kRed, 2))
        << Show(scores.At(layout.HighScoresBackInsideX(), layout.HighScoresBackY()));
    ASSERT_TRUE(game.Click(layout.HighScoresBackInsideX(), layout.HighScoresBackY())) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[Leaderboard] Returning to main menu")) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();

    // Credits, scrolled up with Up held for a while: the red game title has risen into view.
    ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(3))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Rendering screen: CREDITS")) << game.Diagnostics();
    ASSERT_TRUE(game.PressKey("Up", 60)) << game.Diagnostics();
    ASSERT_TRUE(game.Hover(layout.CreditsBackInsideX(), layout.CreditsBackY())) << game.Diagnostics();
    Picture credits;
    ASSERT_TRUE(game.Screenshot(shot("credits"), credits));
    EXPECT_TRUE(Picture::Near(credits.At(layout.CreditsBackInsideX(), layout.CreditsBackY()), kRed, 2))
        << Show(credits.At(layout.CreditsBackInsideX(), layout.CreditsBackY()));
    EXPECT_GT(credits.Count(kRed, 4, 0, layout.CreditsBackTop()), 1000) << "the title line";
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

    ASSERT_TRUE(game.ExitFromTheMenu(layout));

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
    EXPECT_EQ(console.find("Validation"), std::string::npos) << game.Diagnostics();
    EXPECT_EQ(game.Errors(), "") << "no sanitizer or validation report, nothing on standard error";
    EXPECT_EQ(console.find(kAccessId), std::string::npos) << "the access identifier was printed";

    // The score reached the local table under the typed initials, and the server's board.
    const std::string table = ReadFile(folder.bin() / "highscores.dat");
    EXPECT_EQ(table.rfind("ZBC|" + score + "|", 0), 0u) << table;
    EXPECT_EQ(table.find('\n'), table.size() - 1) << "one row: " << table;
    EXPECT_EQ(server.StoredScores(), score + ",-1,-1,-1,-1,-1,-1,-1,-1,-1");
    // The configuration the game ran with, saved at exit for its owner's eyes only: it holds
    // the access identifier. (The options screen's choices last for the run only.)
    const fs::path saved = folder.root() / "saved.ini";
    const std::string savedText = ReadFile(saved);
    EXPECT_NE(savedText.find("\nrows=12\n"), std::string::npos) << savedText;
    EXPECT_NE(savedText.find("\nhost=" + server.host() + "\n"), std::string::npos) << savedText;
    struct stat savedMode {};
    ASSERT_EQ(::stat(saved.c_str(), &savedMode), 0);
    EXPECT_EQ(savedMode.st_mode & 0777, 0600u);
}

}  // namespace
