#pragma once
// Replacing the whole content of a file the game keeps ("../saved.ini", "highscores.dat")
// without ever leaving it half-written.
#include <sys/types.h>

#include <string>

// Writes `contents` to `path` as one step: a temporary file beside the file is written,
// flushed to disk and renamed over it, so a crash or a full disk mid-save leaves the old file
// whole. A symbolic link at `path` stays a link; the file it points to is the one replaced
// (or created, for a link that points at nothing). What the links end at must be a regular
// file when it exists: a device, a pipe, a socket or a folder is neither replaced nor
// written into. Where the folder takes no new file but the file itself is writable, the file
// is written in place instead. Temporary files that an earlier, killed save of this file left
// behind are removed first. The file ends with permissions `mode`.
// Returns an empty text on success, else why not, in words for a message naming `path`
// ("No space left on device", "it links to /dev/full, a character device, not a regular
// file"); the old file is then left as it was, except when the in-place write itself fails.
std::string ReplaceFileContents(const std::string& path, const std::string& contents, mode_t mode);
