#pragma once
// Reading the whole of a file the game is given (the configuration, "highscores.dat", the
// menu font, the sounds). Any of them may be something else by mistake: a folder, a named
// pipe, a device.
#include <cstddef>
#include <cstdint>
#include <string>

struct FileRead {
    // 0 when the file was read to its end; else the errno value of the call that failed
    // (ENOENT: there is no such file), EISDIR for a folder and EINVAL for anything else that is
    // not a regular file.
    int error = 0;
    // Why not, in words for a message naming the file ("Is a directory"); empty when read.
    std::string reason;
};

// Reads the regular file at `path` into `contents` (left empty unless the whole file was
// read). Opening never blocks, so a named pipe with no writer is turned away like any other
// file that is not a regular one, instead of holding up the game. A file of more than
// `largest` bytes is not read (EFBIG).
FileRead ReadWholeFile(const std::string& path, std::string& contents, std::size_t largest = SIZE_MAX);
