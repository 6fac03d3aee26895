// The two files the game writes, "highscores.dat" and "../saved.ini", under faults injected
// into a probe that runs the game's own saves: a disk that fills up, a process killed in
// the middle of a save, a folder that takes no new file, a file that cannot be read; and
// both behind links, to a file or to what is none.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/game_config.h"
#include "scores/high_scores.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

extern char** environ;

namespace {

struct ProbeRun {
    bool killed = false;  // ended by SIGKILL
    int exitStatus = -1;
    std::string standardOutput;
    std::string standardError;
};

struct Fault {
    std::string kind;  // VEXBANE_FAULT; empty for a run without a fault
    std::string filePrefix;
};

// Runs the probe in `folder` with the fault library preloaded.
ProbeRun RunProbe(const fs::path& folder, const std::vector<std::string>& arguments, const Fault& fault) {
    std::vector<std::string> environment;
    std::string sanitizerOptions = "verify_asan_link_order=0";  // the fault library loads first
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("ASAN_OPTIONS=", 0) == 0) {
            sanitizerOptions = variable.substr(13) + ":" + sanitizerOptions;
        } else if (variable.rfind("LD_PRELOAD=", 0) != 0 && variable.rfind("VEXBANE_FAULT", 0) != 0) {
            environment.push_back(variable);
        }
    }
    environment.push_back("ASAN_OPTIONS=" + sanitizerOptions);
    environment.push_back(std::string("LD_PRELOAD=") + VEXBANE_FAULT_LIBRARY);
    environment.push_back("VEXBANE_FAULT=" + fault.kind);
    environment.push_back("VEXBANE_FAULT_FILE=" + fault.filePrefix);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvText = {VEXBANE_SAVE_PROBE};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argvText) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const TempFolder logs;
    const fs::path outFile = logs.path() / "out", errFile = logs.path() / "err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProbeRun run;
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.standardOutput = ReadFile(outFile);
    run.standardError = ReadFile(errFile);
    return run;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool HasFileStartingWith(const fs::path& folder, const std::string& prefix) {
    const std::vector<std::string> names = Names(folder);
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
}

std::string Diagnostics(const ProbeRun& run) {
    return "\n--- stdout ---\n" + run.standardOutput + "\n--- stderr ---\n" + run.standardError;
}

const std::string kTable = "AAA|900|3|7|2025-01-01\nBBB|500|2|4|2025-01-02\n";
const std::string kTableTemporaries = ".highscores.dat.tmp-";

// The saved settings as a person might have left them: a save rewrites them sorted and
// without the comment, so any change shows.
const std::string kSavedSettings =
    "; mine\n[Window]\nwidth=800\n[OnlineLeaderboard]\naccessId=0dd0dd00-1111-4222-8333-444455556666\n";
const std::string kSettingsTemporaries = ".saved.ini.tmp-";

// A game folder with its settings: root/defaults.ini, a newer root/saved.ini, root/bin.
struct SettingsFolder {
    TempFolder temp;
    fs::path bin = temp.path() / "bin";
    fs::path saved = temp.path() / "saved.ini";
    SettingsFolder() {
        fs::create_directories(bin);
        WriteFile(temp.path() / "defaults.ini", "[Window]\nwidth=640\n");
        WriteFile(saved, kSavedSettings);
        fs::last_write_time(saved, fs::last_write_time(temp.path() / "defaults.ini") + std::chrono::seconds(5));
    }
};

}  // namespace

TEST(SaveFaults, AFullDiskOrAKilledSaveLeavesThePreviousTableWhole) {
    for (const std::string kind : {"enospc", "kill"}) {
        SCOPED_TRACE(kind);
        TempFolder folder;
        WriteFile(folder.path() / "highscores.dat", kTable);

        const ProbeRun faulty = RunProbe(folder.path(), {"record-high-score", "700"}, {kind, kTableTemporaries});
        EXPECT_EQ(ReadFile(folder.path() / "highscores.dat"), kTable) << Diagnostics(faulty);
        if (kind == "kill") {
            EXPECT_TRUE(faulty.killed) << Diagnostics(faulty);
            EXPECT_TRUE(HasFileStartingWith(folder.path(), kTableTemporaries));
        } else {
            EXPECT_EQ(faulty.exitStatus, 0);
            EXPECT_NE(faulty.standardOutput.find(
                          "[HighScore] ERROR: Could not save highscores.dat: No space left on device\n"),
                      std::string::npos)
                << Diagnostics(faulty);
            EXPECT_EQ(faulty.standardOutput.find("NEW HIGH SCORE"), std::string::npos);
            EXPECT_NE(faulty.standardOutput.find("recorded: 0"), std::string::npos);
            EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"highscores.dat"});
        }

        // The next save works, and takes away what a killed one left behind.
        const ProbeRun clean = RunProbe(folder.path(), {"record-high-score", "700"}, {});
        EXPECT_NE(clean.standardOutput.find("recorded: 1"), std::string::npos) << Diagnostics(clean);
        EXPECT_EQ(ReadFile(folder.path() / "highscores.dat").substr(kTable.find('\n') + 1, 8), "PLR|700|");
        EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"highscores.dat"});
    }
}

TEST(SaveFaults, AFullDiskOrAKilledSaveLeavesThePreviousSettingsWhole) {
    for (const std::string kind : {"enospc", "kill"}) {
        SCOPED_TRACE(kind);
        SettingsFolder game;

        const ProbeRun faulty = RunProbe(game.bin, {"save-config"}, {kind, kSettingsTemporaries});
        EXPECT_EQ(ReadFile(game.saved), kSavedSettings) << Diagnostics(faulty);
        if (kind == "kill") {
            EXPECT_TRUE(faulty.killed) << Diagnostics(faulty);
            // Its temporary copy stays behind, with part of the access identifier in it...
            EXPECT_TRUE(HasFileStartingWith(game.temp.path(), kSettingsTemporaries));
        } else {
            EXPECT_EQ(faulty.exitStatus, 0);
            EXPECT_EQ(faulty.standardError, "[Config] Could not save ../saved.ini: No space left on device\n");
            EXPECT_EQ(Names(game.temp.path()), (std::vector<std::string>{"bin", "defaults.ini", "saved.ini"}));
        }

        // ...and goes with the next save.
        const ProbeRun clean = RunProbe(game.bin, {"save-config"}, {});
        EXPECT_EQ(clean.standardError, "");
        EXPECT_EQ(ReadFile(game.saved),
                  "[OnlineLeaderboard]\naccessId=0dd0dd00-1111-4222-8333-444455556666\n[Window]\nwidth=800\n");
        EXPECT_EQ(Names(game.temp.path()), (std::vector<std::string>{"bin", "defaults.ini", "saved.ini"}));
    }
}

TEST(SaveFaults, AFolderThatTakesNoNewFileIsWrittenInPlace) {
    TempFolder folder;
    WriteFile(folder.path() / "highscores.dat", kTable);
    const ProbeRun table = RunProbe(folder.path(), {"record-high-score", "700"}, {"no-temp", kTableTemporaries});
    EXPECT_NE(table.standardOutput.find("recorded: 1"), std::string::npos) << Diagnostics(table);
    EXPECT_EQ(ReadFile(folder.path() / "highscores.dat").substr(kTable.find('\n') + 1, 8), "PLR|700|");

    SettingsFolder game;
    const ProbeRun settings = RunProbe(game.bin, {"save-config"}, {"no-temp", kSettingsTemporaries});
    EXPECT_EQ(settings.standardError, "") << Diagnostics(settings);
    EXPECT_EQ(ReadFile(game.saved),
              "[OnlineLeaderboard]\naccessId=0dd0dd00-1111-4222-8333-444455556666\n[Window]\nwidth=800\n");
}

TEST(SaveFaults, ATableThatCannotBeReadIsNeverSavedOver) {
    TempFolder folder;
    WriteFile(folder.path() / "highscores.dat", kTable);
    const ProbeRun run = RunProbe(folder.path(), {"record-high-score", "700"}, {"read-error", "highscores.dat"});
    EXPECT_EQ(run.standardOutput,
              "[HighScore] ERROR: Could not read highscores.dat: Input/output error\nrecorded: 0\n");
    EXPECT_EQ(ReadFile(folder.path() / "highscores.dat"), kTable);
}

// The reason is the failing read's own, not whatever errno holds once the text is parsed,
// and settings that could not be read are not saved over.
TEST(SaveFaults, SettingsThatCannotBeReadStopTheLoadWithTheReadsReason) {
    SettingsFolder game;
    const ProbeRun run = RunProbe(game.bin, {"save-config"}, {"read-error", "saved.ini"});
    EXPECT_EQ(run.exitStatus, 1) << Diagnostics(run);
    EXPECT_EQ(run.standardError,
              "../saved.ini: cannot be read: Input/output error (removing ../saved.ini returns to the settings of "
              "../defaults.ini)\n");
    EXPECT_EQ(ReadFile(game.saved), kSavedSettings);
}

// A player who keeps the files elsewhere and links them in keeps the links.
TEST(SaveLinks, ALinkedFileIsReplacedBehindItsLink) {
    TempFolder folder;
    const testsupport::WorkingFolderScope inFolder(folder.path());
    fs::create_directories("elsewhere");
    WriteFile("elsewhere/highscores.dat", kTable);
    fs::create_symlink("elsewhere/highscores.dat", "highscores.dat");
    WriteFile("elsewhere/saved.ini", kSavedSettings);
    fs::create_symlink(fs::absolute("elsewhere/saved.ini"), "saved.ini");

    testing::internal::CaptureStdout();
    EXPECT_TRUE(SaveHighScores({{"NEW", 9, 1, 1, "2025-01-02"}}));
    testing::internal::GetCapturedStdout();
    ini::IniFile settings;
    settings["Window"]["width"] = "1024";
    EXPECT_TRUE(SaveIniFileAtomically(settings, "saved.ini"));

    EXPECT_TRUE(fs::is_symlink("highscores.dat"));
    EXPECT_TRUE(fs::is_symlink("saved.ini"));
    EXPECT_EQ(ReadFile("elsewhere/highscores.dat"), "NEW|9|1|1|2025-01-02\n");
    EXPECT_EQ(ReadFile("elsewhere/saved.ini"), "[Window]\nwidth=1024\n");
    EXPECT_EQ(Names("elsewhere"), (std::vector<std::string>{"highscores.dat", "saved.ini"}));

    // A link to a file not yet there makes it.
    fs::remove("elsewhere/saved.ini");
    EXPECT_TRUE(SaveIniFileAtomically(settings, "saved.ini"));
    EXPECT_TRUE(fs::is_symlink("saved.ini"));
    EXPECT_EQ(ReadFile("elsewhere/saved.ini"), "[Window]\nwidth=1024\n");
}

// People link a file they do not want kept to a null device; a pipe or a folder can stand at
// the end of a link by mistake. Neither save replaces such a node or writes into it, and
// each says what stands there.
TEST(SaveLinks, ALinkToADevicePipeOrFolderLeavesItAsItWas) {
    struct Case {
        const char* kind;
        std::function<int(const char*)> make;  // 0 when made, else the errno value
    };
    const Case cases[] = {
        {"a character device",
         [](const char* path) { return ::mknod(path, S_IFCHR | 0666, ::makedev(1, 3)) == 0 ? 0 : errno; }},
        {"a named pipe", [](const char* path) { return ::mkfifo(path, 0600) == 0 ? 0 : errno; }},
        {"a folder", [](const char* path) { return ::mkdir(path, 0700) == 0 ? 0 : errno; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempFolder folder;
        const testsupport::WorkingFolderScope inFolder(folder.path());
        fs::create_directories("elsewhere");
        if (const int error = c.make("elsewhere/node")) {
            // Device nodes can be made by root only.
            ASSERT_EQ(error, EPERM);
            std::cout << "skipped (needs root to make a device node): " << c.kind << std::endl;
            continue;
        }
        fs::create_symlink("elsewhere/node", "highscores.dat");
        const fs::path absolute = fs::absolute("elsewhere/node");
        fs::create_symlink(absolute, "saved.ini");
        const auto identity = [] {
            struct stat info {};
            EXPECT_EQ(::lstat("elsewhere/node", &info), 0);
            return std::make_tuple(info.st_ino, info.st_mode, info.st_rdev, info.st_size, info.st_mtim.tv_sec,
                                   info.st_mtim.tv_nsec);
        };
        const auto before = identity();

        testing::internal::CaptureStdout();
        EXPECT_FALSE(SaveHighScores({{"NEW", 9, 1, 1, "2025-01-02"}}));
        const std::string reason = std::string(c.kind) + ", not a regular file\n";
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "[HighScore] ERROR: Could not save highscores.dat: it links to elsewhere/node, " + reason);
        ini::IniFile settings;
        settings["Window"]["width"] = "1024";
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SaveIniFileAtomically(settings, "saved.ini"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "[Config] Could not save saved.ini: it links to " + absolute.string() + ", " + reason);

        EXPECT_EQ(identity(), before);
        EXPECT_TRUE(fs::is_symlink("highscores.dat"));
        EXPECT_TRUE(fs::is_symlink("saved.ini"));
        EXPECT_EQ(Names("elsewhere"), std::vector<std::string>{"node"}) << "no temporary file is left behind";
        if (fs::is_directory("elsewhere/node")) { EXPECT_TRUE(fs::is_empty("elsewhere/node")); }
    }
}

// A link loop at either file (made while the game runs, since one at the settings stops the
// start): the save says why and leaves the links as they are.
TEST(SaveLinks, ALinkLoopIsNamedAndLeftAsItWas) {
    TempFolder folder;
    const testsupport::WorkingFolderScope inFolder(folder.path());
    fs::create_symlink("highscores.dat", "highscores.dat");
    fs::create_symlink("other.ini", "saved.ini");
    fs::create_symlink("saved.ini", "other.ini");

    testing::internal::CaptureStdout();
    EXPECT_FALSE(SaveHighScores({{"NEW", 9, 1, 1, "2025-01-02"}}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[HighScore] ERROR: Could not save highscores.dat: Too many levels of symbolic links\n");
    ini::IniFile settings;
    settings["Window"]["width"] = "1024";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveIniFileAtomically(settings, "saved.ini"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Config] Could not save saved.ini: Too many levels of symbolic links\n");

    EXPECT_EQ(fs::read_symlink("highscores.dat"), "highscores.dat");
    EXPECT_EQ(fs::read_symlink("saved.ini"), "other.ini");
    EXPECT_EQ(fs::read_symlink("other.ini"), "saved.ini");
    EXPECT_EQ(Names("."), (std::vector<std::string>{"highscores.dat", "other.ini", "saved.ini"}));
}
