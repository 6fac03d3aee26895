/*
 * Starts the test leaderboard server as a child process with posix_spawn, pointing it at a score
 * file and a request log inside this object's temporary folder. The port is learned from the first
 * line the child writes to a pipe that replaces its standard output. Stop sends SIGTERM and reaps
 * the child; the destructor calls it before closing the pipe, and the folder member is destroyed
 * only after the destructor body has run. StoredScores and RequestTargets read back what the
 * server wrote, and ClosedLoopbackPort starts and stops a server to get a port with no listener.
 */
#include "leaderboard_server_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

// Handed to posix_spawn so the server inherits this process's environment.
extern char** environ;

namespace {

// Reads the child's first output line, waiting at most a few seconds for it.
std::string ReadFirstLine(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{fd, POLLIN, 0};
        // The 100 ms poll timeout lets the loop check the 10 s deadline; a timeout or a failed
        // poll just tries again.
        if (poll(&waiting, 1, 100) <= 0) continue;
        char c = 0;
        // Reads one byte at a time so nothing past the newline is taken from the pipe; end of file
        // or an error gives up with an empty result, dropping any partial line.
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return "";
}

}  // namespace

LeaderboardServerProcess::LeaderboardServerProcess(const Settings& settings) {
    folder_ = folderOwner_.path().string();

    // posix_spawn does not search PATH, so the program must be named by its full path.
    std::vector<std::string> args = {std::string(VEXBANE_TOOLS_DIR) + "/lb_test_server",
                                     "--score-file",
                                     folder_ + "/scores.txt",
                                     "--access-id",
                                     settings.accessId,
                                     "--mode",
                                     settings.mode,
                                     "--request-log",
                                     folder_ + "/requests.log"};
    if (settings.haveStartScores) {
        args.push_back("--scores");
        args.push_back(settings.startScores);
    }
    std::vector<char*> argv;
    // argv points into the strings held by args, so args must stay alive until the spawn is done.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // On failure pid_ stays -1 and port_ stays 0, so started() is false and Stop returns -1.
    if (pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end and both original descriptors are
    // closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that reads see end of file once the child exits, instead
    // of waiting out the deadline.
    close(pipeFds[1]);
    stdoutFd_ = pipeFds[0];
    if (spawned != 0) {
        pid_ = -1;
        return;
    }
    const std::string first = ReadFirstLine(stdoutFd_);
    // atoi turns a line such as "41873" into 41873; an empty or non-numeric line gives 0, so
    // started() reports false.
    port_ = first.empty() ? 0 : std::atoi(first.c_str());
}

LeaderboardServerProcess::~LeaderboardServerProcess() {
    Stop();
    if (stdoutFd_ >= 0) close(stdoutFd_);
}

std::string LeaderboardServerProcess::StoredScores() const {
    std::ifstream in(folder_ + "/scores.txt");
    std::string line;
    std::getline(in, line);
    return line;
}

std::vector<std::string> LeaderboardServerProcess::RequestTargets() const {
    std::ifstream in(folder_ + "/requests.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int LeaderboardServerProcess::Stop() {
    // A second Stop, or one after a failed start, returns -1 without sending a signal.
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    const pid_t waited = waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by the signal itself, rather than by exiting, is reported as -1.
    if (waited <= 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int ClosedLoopbackPort() {
    LeaderboardServerProcess::Settings settings;
    settings.accessId = "closed-port-probe";
    LeaderboardServerProcess server(settings);
    const int port = server.port();
    server.Stop();
    return port;
}
