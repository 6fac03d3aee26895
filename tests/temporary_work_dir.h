#pragma once
// Moves the test process into a fresh folder of its own for the test's lifetime, so tests
// that read and write relative paths ("highscores.dat") can run side by side under ctest.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TemporaryWorkDir {
 public:
  TemporaryWorkDir() {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "vexbane-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
  }
  ~TemporaryWorkDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryWorkDir(const TemporaryWorkDir&) = delete;
  TemporaryWorkDir& operator=(const TemporaryWorkDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  static void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};
