#include "audio/audio_path.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "mci/wide_text.h"

namespace {

namespace fs = std::filesystem;

std::wstring WidenOrThrow(const std::string& path) {
    std::optional<std::wstring> wide = mci::Utf8ToWide(path);
    if (!wide) {
        throw fs::filesystem_error("Cannot convert character sequence",
                                   std::make_error_code(std::errc::illegal_byte_sequence));
    }
    return *wide;
}

// Names that cannot exist count as absent, like names that do not.
bool MeansAbsent(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
           error == std::errc::filename_too_long || error == std::errc::invalid_argument;
}

}  // namespace

ResolvedAudioPath ResolveAudioPath(const std::string& path) {
    WidenOrThrow(path);
    fs::path absolute(path);
    if (!absolute.empty() && !absolute.is_absolute()) {
        std::error_code error;
        absolute = fs::absolute(absolute, error);
        if (error) throw fs::filesystem_error("absolute", fs::path(path), error);
        // A full path names the file itself: "." and ".." steps are resolved, not kept, so the
        // "File not found" lines show where the game looked.
        absolute = absolute.lexically_normal();
    }

    ResolvedAudioPath resolved;
    resolved.absolutePath = absolute.string();
    // The working folder itself may hold bytes that are no UTF-8.
    resolved.wideAbsolutePath = WidenOrThrow(resolved.absolutePath);
    std::error_code error;
    resolved.exists = !absolute.empty() && fs::exists(absolute, error);
    if (error && !MeansAbsent(error)) throw fs::filesystem_error("exists", absolute, error);
    return resolved;
}
