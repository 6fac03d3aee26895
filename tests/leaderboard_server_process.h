#pragma once
// Runs the test leaderboard server (build/tools/lb_test_server) as a child process in a
// temporary folder of its own, for as long as the object lives.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

class LeaderboardServerProcess {
public:
    struct Settings {
        std::string accessId;
        bool haveStartScores = false;
        std::string startScores;  // sent as --scores when haveStartScores
        std::string mode = "ok";
    };

    explicit LeaderboardServerProcess(const Settings& settings);
    ~LeaderboardServerProcess();
    LeaderboardServerProcess(const LeaderboardServerProcess&) = delete;
    LeaderboardServerProcess& operator=(const LeaderboardServerProcess&) = delete;

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::string& folder() const { return folder_; }
    // The first line of the score file.
    std::string StoredScores() const;
    // The raw request targets the server received, identifier masked as "<id>".
    std::vector<std::string> RequestTargets() const;
    // Sends SIGTERM and waits; returns the exit status, or -1 when it did not exit normally.
    int Stop();

private:
    testsupport::TempFolder folderOwner_;  // removed after the server has stopped
    std::string folder_;
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int port_ = 0;
};

// A loopback port on which nothing listens (a server started and stopped again).
int ClosedLoopbackPort();
