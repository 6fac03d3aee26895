/*
 * Wraps a C stdio FILE in shared State, so copies of a handle read from the same open file. Init
 * must run before OpenForBinaryRead, ReadBytes or CloseFile, each of which fails on an empty
 * handle. The State destructor closes whatever file is still open. QueryFileSize uses no state and
 * works on any handle.
 */
#include "GW/GFile.h"

#include <cstdio>
#include <limits>

#include <sys/stat.h>

namespace GW {
namespace SYSTEM {

struct GFile::State {
    std::FILE* file = nullptr;

    void Close() {
        if (file != nullptr) std::fclose(file);
        file = nullptr;
    }
    ~State() { Close(); }
};

GReturn GFile::Init() {
    state_ = std::make_shared<State>();
    return GReturn::SUCCESS;
}

GReturn GFile::QueryFileSize(const char* fileName, unsigned int& size) {
    size = 0;
    struct stat info {};
    // stat must succeed and report a regular file, so directories and devices fail and size stays
    // 0.
    if (fileName == nullptr || stat(fileName, &info) != 0 || !S_ISREG(info.st_mode)) { return GReturn::FAILURE; }
    // A file beyond the 32-bit size cannot be described by this call.
    if (static_cast<unsigned long long>(info.st_size) > std::numeric_limits<unsigned int>::max()) {
        return GReturn::FAILURE;
    }
    size = static_cast<unsigned int>(info.st_size);
    return GReturn::SUCCESS;
}

GReturn GFile::OpenForBinaryRead(const char* fileName) {
    if (!state_) return GReturn::FAILURE;
    // The previous file is closed before the new name is checked, so a failed open leaves the
    // handle with no file open.
    state_->Close();
    struct stat info {};
    if (fileName == nullptr || stat(fileName, &info) != 0 || !S_ISREG(info.st_mode)) { return GReturn::FAILURE; }
    state_->file = std::fopen(fileName, "rb");
    return state_->file != nullptr ? GReturn::SUCCESS : GReturn::FAILURE;
}

GReturn GFile::ReadBytes(char* buffer, unsigned int count) {
    if (!state_ || state_->file == nullptr || (buffer == nullptr && count > 0)) { return GReturn::FAILURE; }
    if (count == 0) return GReturn::SUCCESS;
    // A short read counts as failure, even though the bytes that were read stay in buffer and the
    // file position has moved.
    return std::fread(buffer, 1, count, state_->file) == count ? GReturn::SUCCESS : GReturn::FAILURE;
}

GReturn GFile::CloseFile() {
    if (!state_ || state_->file == nullptr) return GReturn::FAILURE;
    state_->Close();
    return GReturn::SUCCESS;
}

}  // namespace SYSTEM
}  // namespace GW
