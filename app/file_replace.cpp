#include "app/file_replace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The temporary copies are hidden files named after the file they replace; the suffix is
// mkostemp's six characters.
constexpr const char* kTemporaryInfix = ".tmp-";
constexpr std::size_t kTemporarySuffixLength = 6;
// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMaxLinksFollowed = 40;

std::string TemporaryPrefix(const fs::path& target) { return "." + target.filename().string() + kTemporaryInfix; }

fs::path FolderOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

// The file a chain of symbolic links ends at (the path itself when it is no link), and its
// type. A dangling link gives the path the file will be created at (file_type::not_found).
int FollowLinks(const fs::path& path, fs::path& target, fs::file_type& type) {
    target = path;
    for (int hop = 0; hop < kMaxLinksFollowed; ++hop) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(target, error);
        if (!fs::is_symlink(status)) {
            type = status.type();
            return 0;
        }
        const fs::path link = fs::read_symlink(target, error);
        if (error) return error.value();
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return ELOOP;
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t result = ::write(fd, data.data() + written, data.size() - written);
        if (result < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(result);
    }
    return true;
}

// A save that was killed leaves its temporary copy behind, and a copy of "../saved.ini"
// holds the access identifier. A save in progress holds a lock on its copy, so only copies
// whose writer is gone are removed.
void RemoveStaleTemporaries(const fs::path& target) {
    const std::string prefix = TemporaryPrefix(target);
    std::error_code error;
    // Stepped with error codes: the configuration is saved from a destructor, where nothing
    // may throw.
    for (fs::directory_iterator entry(FolderOf(target), error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() != prefix.size() + kTemporarySuffixLength || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const int fd = ::open(entry->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(entry->path().c_str());
        }
        ::close(fd);
    }
}

// Writing the file itself, for a folder that takes no new file. Not atomic, but nothing is
// cut off before the new content is in: the length is set only after the write.
int WriteInPlace(const fs::path& target, const std::string& contents, mode_t mode) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    ::fchmod(fd, mode);  // best effort: the content matters more than its permissions
    int result = 0;
    if (!WriteAll(fd, contents) || ::ftruncate(fd, static_cast<off_t>(contents.size())) != 0 || ::fsync(fd) != 0) {
        result = errno;
    }
    if (::close(fd) != 0 && result == 0) result = errno;
    return result;
}

// What a file of this type is, in words, when a save must leave it alone: renaming over a
// device, a pipe or a socket replaces the node itself (a link to /dev/null would become a
// regular file holding the access identifier), and writing into one sends the text wherever
// it leads. Empty for a regular file, for none at all, and when the type could not be read
// (the steps that follow then fail with their own reason).
std::string KindLeftAlone(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory: return "a folder";
        case fs::file_type::character: return "a character device";
        case fs::file_type::block: return "a block device";
        case fs::file_type::fifo: return "a named pipe";
        case fs::file_type::socket: return "a socket";
        case fs::file_type::unknown: return "a file of unknown type";
        default: return std::string();
    }
}

// Whether a folder's refusal to create the temporary file leaves writing in place as the
// way out. A full disk does not: writing in place there could cut the old file short.
bool WorthWritingInPlace(int creationError) { return creationError != ENOSPC && creationError != EDQUOT; }

// Replaces the regular file at the end of the links, or creates it.
int ReplaceRegularFile(const fs::path& target, const std::string& contents, mode_t mode) {
    RemoveStaleTemporaries(target);

    std::string temporary = (FolderOf(target) / (TemporaryPrefix(target) + "XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int creationError = errno;
        return WorthWritingInPlace(creationError) ? WriteInPlace(target, contents, mode) : creationError;
    }
    // Held until the rename: it tells the next save that this copy is not stale.
    ::flock(fd, LOCK_EX);

    int result = 0;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, contents) || ::fsync(fd) != 0 ||
        ::rename(temporary.c_str(), target.c_str()) != 0) {
        result = errno;
        ::unlink(temporary.c_str());
    }
    // Closed only now, so the lock covers the copy up to its rename; the data is on disk.
    ::close(fd);
    return result;
}

}  // namespace

std::string ReplaceFileContents(const std::string& path, const std::string& contents, mode_t mode) {
    fs::path target;
    fs::file_type type = fs::file_type::none;
    if (const int error = FollowLinks(path, target, type)) return std::strerror(error);
    if (const std::string kind = KindLeftAlone(type); !kind.empty()) {
        const std::string where = target == path ? "it is " : "it links to " + target.string() + ", ";
        return where + kind + ", not a regular file";
    }
    const int error = ReplaceRegularFile(target, contents, mode);
    return error == 0 ? std::string() : std::strerror(error);
}
