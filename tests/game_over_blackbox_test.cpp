// The real game played through its window on a display of the test's own: a short game on a
// low board ends on the game-over screen, initials typed with the arrow keys reach
// "highscores.dat" and the test leaderboard server, and "Return to Menu" goes back to the
// menu. Every key and button is held across frames the game has drawn.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "leaderboard_server_process.h"
#include "support/game_process.h"
#include "support/ini_text.h"
#include "support/private_display.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kAccessId = "5c0refee-0000-4000-8000-0000000b1ack";

// The game's console as it grows, and the frames it has drawn since the menus began (one
// "Rendering screen: " line each).
class GameConsole {
public:
    explicit GameConsole(fs::path file) : file_(std::move(file)) {}
    std::string Text() const { return testsupport::ReadFile(file_); }
    size_t Frames() const {
        const std::string text = Text();
        size_t count = 0;
        for (size_t at = text.find("Rendering screen: "); at != std::string::npos; at = text.find("Rendering screen: ", at + 1))
            ++count;
        return count;
    }
    bool WaitFor(const std::function<bool()>& ready, std::chrono::seconds timeout = 60s) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!ready()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    bool WaitForText(const std::string& text, std::chrono::seconds timeout = 60s) const {
        return WaitFor([&] { return Text().find(text) != std::string::npos; }, timeout);
    }
    // Two more frames: a change of key or button made before this has been seen by one.
    bool WaitForFrames(size_t count = 2) const {
        const size_t target = Frames() + count;
        return WaitFor([&] { return Frames() >= target; }, 30s);
    }

private:
    fs::path file_;
};

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string FirstLineOf(const std::string& command) {
    std::string line;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return line;
    for (int c = std::fgetc(pipe.get()); c != EOF && c != '\n'; c = std::fgetc(pipe.get())) line += static_cast<char>(c);
    return line;
}

// A person at the window: each key and button stays down for frames the game has drawn.
struct Player {
    const GameConsole& console;
    std::string window;

    bool Key(const std::string& name) {
        return Shell("xdotool keydown " + name) == 0 && console.WaitForFrames() && Shell("xdotool keyup " + name) == 0 &&
               console.WaitForFrames();
    }
    bool Click(float x, float y) {
        char move[128];
        std::snprintf(move, sizeof(move), "xdotool mousemove --window %s %d %d", window.c_str(), static_cast<int>(x),
                      static_cast<int>(y));
        return Shell(move) == 0 && console.WaitForFrames() && Shell("xdotool mousedown 1") == 0 &&
               console.WaitForFrames() && Shell("xdotool mouseup 1") == 0 && console.WaitForFrames();
    }
    bool Screenshot(const fs::path& file) { return Shell("import -window " + window + " " + file.string()) == 0; }
};

struct Picture {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> rgb{nullptr, stbi_image_free};

    explicit Picture(const fs::path& file) {
        int channels = 0;
        rgb.reset(stbi_load(file.c_str(), &width, &height, &channels, 3));
    }
    // Pixels of the box [x0, x1) x [y0, y1) that pass the test.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(int, int, int)>& test) const {
        int count = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                const unsigned char* p = rgb.get() + (static_cast<size_t>(y) * width + x) * 3;
                if (test(p[0], p[1], p[2])) ++count;
            }
        return count;
    }
};

bool Red(int r, int g, int b) { return r > 200 && g < 60 && b < 60; }
bool Yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 60; }
bool Green(int r, int g, int b) { return r < 60 && g > 200 && b < 60; }
bool White(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
bool Dark(int r, int g, int b) { return r < 40 && g < 40 && b < 40; }

int IniInt(const std::string& text, const std::string& key) {
    const size_t at = text.find("\n" + key);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + text.find('=', at) + 1);
}

}  // namespace

TEST(GameOverBlackBox, AShortGameEndsOnTheGameOverScreenAndTheInitialsAreStoredLocallyAndOnline) {
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    LeaderboardServerProcess server({kAccessId, true, "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1"});
    ASSERT_TRUE(server.started());

    // Eleven rows leave one above the viruses, and packets fall thirty rows a second.
    const testsupport::GameFolderCopy game;
    std::string settings = testsupport::ReadFile(game.root() / "defaults.ini");
    settings = testsupport::WithIniValue(settings, "Grid", "rows", "11");
    settings = testsupport::WithIniValue(settings, "Gameplay", "fallSpeed", "30");
    settings = testsupport::WithIniValue(settings, "OnlineLeaderboard", "host", server.host());
    settings = testsupport::WithIniValue(settings, "OnlineLeaderboard", "accessId", kAccessId);
    testsupport::WriteFile(game.root() / "defaults.ini", settings);
    const float W = static_cast<float>(IniInt(settings, "width"));
    const float H = static_cast<float>(IniInt(settings, "height"));
    ASSERT_GT(W, 0.0f);
    ASSERT_GT(H, 0.0f);
    const fs::path shots = fs::path(VEXBANE_TOOLS_DIR).parent_path() / "screenshots";
    fs::create_directories(shots);

    const fs::path logs = game.root().parent_path();
    const pid_t gamePid = testsupport::detail::Spawn({(game.bin() / "vexbane").string()}, game.bin(),
                                                     logs / "game.out", logs / "game.err", true);
    const GameConsole console(logs / "game.out");
    Player player{console, FirstLineOf("timeout 60 xdotool search --sync --name '^Vexbane$'")};
    const auto diagnostics = [&] { return "\n--- stdout ---\n" + console.Text(); };
    ASSERT_FALSE(player.window.empty()) << diagnostics();
    ASSERT_EQ(Shell("xdotool windowfocus --sync " + player.window), 0);

    // Space held until the splash gives way, then "Play" (the first button, 200 x 50 from the
    // middle of the window at the start size).
    ASSERT_EQ(Shell("xdotool keydown space"), 0);
    const bool skipped = console.WaitForText("Rendering screen: MAIN_MENU");
    Shell("xdotool keyup space");
    ASSERT_TRUE(skipped) << diagnostics();
    ASSERT_TRUE(player.Click(W * 0.5f, H * 0.5f + 25.0f)) << diagnostics();

    // No keys: the packets pile up in the middle until none fits. The entry shows a frame
    // after the game-over screen has armed it.
    ASSERT_TRUE(console.WaitForText("[OnlineAPI] Rank: 1\n")) << diagnostics();
    EXPECT_NE(console.Text().find("[GAME OVER] Cannot spawn"), std::string::npos);
    ASSERT_TRUE(console.WaitForFrames());
    for (const char* key : {"Up", "Right", "Down", "Right", "Up", "Up"}) ASSERT_TRUE(player.Key(key)) << key;
    const fs::path entryShot = shots / "initials_entry.png";
    ASSERT_TRUE(player.Screenshot(entryShot));
    ASSERT_TRUE(player.Key("Return")) << diagnostics();
    ASSERT_TRUE(console.WaitForText("[LocalFile] ? Successfully saved to local file!\n")) << diagnostics();
    ASSERT_TRUE(console.WaitForFrames());
    const fs::path gameOverShot = shots / "game_over.png";
    ASSERT_TRUE(player.Screenshot(gameOverShot));

    // "Return to Menu" sits at three quarters of the height, 50 high.
    ASSERT_TRUE(player.Click(W * 0.5f, H * 0.75f + 25.0f)) << diagnostics();
    ASSERT_TRUE(console.WaitForText("[GameOver] Returning to main menu, state set to: 0\n")) << diagnostics();
    const size_t returned = console.Text().find("[GameOver] Returning to main menu");
    ASSERT_TRUE(console.WaitFor([&] { return console.Text().find("Rendering screen: MAIN_MENU", returned) != std::string::npos; }));

    int closerStatus = -1;
    const pid_t closer = testsupport::detail::Spawn(
        {std::string(VEXBANE_TOOLS_DIR) + "/vexbane_close_window", "--pid", std::to_string(gamePid), "Vexbane", "30"},
        logs, logs / "close.out", logs / "close.err", true);
    testsupport::detail::Wait(closer, 40s, closerStatus);
    int exitStatus = -1;
    ASSERT_TRUE(testsupport::detail::Wait(gamePid, 60s, exitStatus)) << diagnostics();
    EXPECT_EQ(exitStatus, 0);

    // The one row of the game took the initials; the board's ten scores went to the server.
    const std::string output = console.Text();
    const size_t saving = output.find("\n=== SAVING HIGH SCORE ===\nInitials: BZC\nScore: ");
    ASSERT_NE(saving, std::string::npos) << diagnostics();
    const int score = std::atoi(output.c_str() + output.find("Score: ", saving) + 7);
    const std::string table = testsupport::ReadFile(game.bin() / "highscores.dat");
    EXPECT_EQ(table.rfind("BZC|" + std::to_string(score) + "|", 0), 0u) << table;
    EXPECT_EQ(table.find('\n'), table.size() - 1) << "one row: " << table;
    EXPECT_EQ(server.StoredScores(), std::to_string(score) + ",-1,-1,-1,-1,-1,-1,-1,-1,-1");

    // The initials entry: the yellow title, the first letter in green, a dark backdrop.
    const Picture entry(entryShot);
    ASSERT_EQ(entry.width, static_cast<int>(W));
    const int titleTop = static_cast<int>(H * 0.25f);
    EXPECT_GT(entry.Count(0, titleTop, entry.width, titleTop + 80, Yellow), 2000);
    const int lettersTop = titleTop + 100 + 60 + 60 + 80 + 60;
    const int firstLetter = static_cast<int>(W * 0.5f - 60.0f);
    EXPECT_GT(entry.Count(firstLetter, lettersTop, firstLetter + 30, lettersTop + 40, Green), 50);
    EXPECT_EQ(entry.Count(10, 10, 70, 70, Dark), 3600);

    // The game-over screen: "SYSTEM COMPROMISED" in red over the dimmed board, and the button.
    const Picture over(gameOverShot);
    ASSERT_EQ(over.width, static_cast<int>(W));
    EXPECT_GT(over.Count(0, titleTop, over.width, titleTop + 80, Red), 3000);
    const int buttonTop = static_cast<int>(H * 0.75f);
    const int middle = static_cast<int>(W * 0.5f);
    EXPECT_GT(over.Count(middle - 120, buttonTop, middle + 120, buttonTop + 50, White), 300);
    EXPECT_EQ(over.Count(10, 10, 70, 70, Dark), 3600);
}
