#include "file_read.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileRead Failure(int error) { return FileRead{error, std::strerror(error)}; }

}  // namespace

FileRead ReadWholeFile(const std::string& path, std::string& contents, std::size_t largest) {
    contents.clear();
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Failure(errno);
    // A folder opens, but reading it fails; a pipe or a device could be read forever.
    struct stat info {};
    FileRead result;
    if (::fstat(fd, &info) != 0) {
        result = Failure(errno);
    } else if (S_ISDIR(info.st_mode)) {
        result = Failure(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        result = FileRead{EINVAL, "Not a regular file"};
    } else if (static_cast<std::uintmax_t>(info.st_size) > largest) {
        result = Failure(EFBIG);
    } else {
        char buffer[65536];
        while (true) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count == 0) break;
            if (count < 0) {
                if (errno == EINTR) continue;
                result = Failure(errno);
                break;
            }
            // It may have grown since it was looked at.
            if (static_cast<std::size_t>(count) > largest - contents.size()) {
                result = Failure(EFBIG);
                break;
            }
            contents.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    if (result.error != 0) contents.clear();
    return result;
}
