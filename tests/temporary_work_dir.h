#pragma once
// Moves the test process into a fresh folder of its own for the test's lifetime, so tests
// that read and write relative paths ("highscores.dat") can run side by side under ctest.
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

class TemporaryWorkDir {
public:
    const std::filesystem::path& path() const { return folder_.path(); }

    static void WriteFile(const std::string& name, const std::string& text) { testsupport::WriteFile(name, text); }
    static std::string ReadFile(const std::string& name) { return testsupport::ReadFile(name); }

private:
    // Declared in this order so the working folder is restored before the folder is removed.
    testsupport::TempFolder folder_;
    testsupport::WorkingFolderScope workingFolder_{folder_.path()};
};
