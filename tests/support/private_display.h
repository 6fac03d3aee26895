#pragma once
// An X display of the test's own: an Xvfb server for the length of a test, so the windows,
// keyboard focus and pointer of tests running side by side never meet this test's input.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace testsupport {

class PrivateDisplay {
public:
    // Starts Xvfb with one screen of the given size; name() is empty when it did not start.
    explicit PrivateDisplay(const std::string& screenSize = "1920x1080x24") {
        int numberPipe[2];
        if (::pipe(numberPipe) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(numberPipe[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            // Without these each large frame costs many times more inside Xvfb.
            ::setenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456", 1);
            const std::string fd = std::to_string(numberPipe[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screenSize.c_str(), "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(numberPipe[1]);
        if (pid_ > 0) name_ = ReadDisplayNumber(numberPipe[0]);
        ::close(numberPipe[0]);
    }
    ~PrivateDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", or empty.
    const std::string& name() const { return name_; }

private:
    // Xvfb writes its display number once it accepts clients.
    static std::string ReadDisplayNumber(int fd) {
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(fd, &c, 1) != 1) break;
            if (c == '\n') return number.empty() ? "" : ":" + number;
            number += c;
        }
        return "";
    }

    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace testsupport
