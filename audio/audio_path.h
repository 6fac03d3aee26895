#pragma once
// Turning a player's narrow path into the absolute file path the platform calls take.

#include <string>

struct ResolvedAudioPath {
    std::string absolutePath;  // narrow, as printed in "File not found" lines
    std::wstring wideAbsolutePath;  // the same path for the wide platform calls
    bool exists = false;
};

// Converts the path to wide text, makes it absolute against the current working folder with
// its "." and ".." steps resolved (an absolute path is kept unchanged; an empty one stays
// empty) and tests whether the file exists. Throws std::filesystem::filesystem_error when the path is not valid UTF-8,
// cannot be made absolute ("absolute") or cannot be tested for another reason than being absent
// ("exists").
ResolvedAudioPath ResolveAudioPath(const std::string& path);
