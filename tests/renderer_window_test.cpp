// The renderer on a real window (Xvfb + lavapipe): frames show the meshes over the clear
// colour, the draw order and instance records, buffer growth, resize and shutdown.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "components/APP.h"
#include "components/DRAW.h"
#include "support/render_harness.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  std::array<int, 3> At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// The X display as a picture (the window sits at the top-left corner: no window manager).
Picture Screenshot(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "screen.png";
  const std::string command = "import -window root '" + file.string() + "'";
  Picture picture;
  if (std::system(command.c_str()) != 0) return picture;
  int channels = 0;
  unsigned char* pixels = stbi_load(file.c_str(), &picture.width, &picture.height, &channels, 3);
  if (!pixels) return picture;
  picture.rgb.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height * 3);
  stbi_image_free(pixels);
  return picture;
}

bool Near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > tolerance) return false;
  return true;
}

class RendererWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    folder = std::filesystem::temp_directory_path() /
             ("vexbane-render-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);  // the level loader writes its log here
  }
  void TearDown() override {
    if (!previous.empty()) std::filesystem::current_path(previous);
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
  RenderHarnessOptions Options() const {
    RenderHarnessOptions options;
    options.gameDir = VEXBANE_GAME_DIR;
    return options;
  }
  std::filesystem::path folder, previous;
};

// The clear colour (0.1, 0.1, 0.15) on a B8G8R8A8_UNORM swap chain, in 8-bit RGB.
const std::array<int, 3> kClearColour = {26, 26, 38};

TEST_F(RendererWindowTest, FrameShowsTheMeshesOverTheClearColour) {
  RenderHarness harness(Options());
  harness.BuildCubeScene(16);
  for (int i = 0; i < 5; ++i) harness.Pass();
  const Picture picture = Screenshot(folder);
  ASSERT_GT(picture.width, 0) << "no screenshot";
  if (std::getenv("VEXBANE_KEEP_SCREENSHOT"))
    std::filesystem::copy_file(folder / "screen.png", std::getenv("VEXBANE_KEEP_SCREENSHOT"),
                               std::filesystem::copy_options::overwrite_existing);

  // Far from every cube: the clear colour.
  EXPECT_TRUE(Near(picture.At(1270, 710), kClearColour, 3));
  EXPECT_TRUE(Near(picture.At(10, 10), kClearColour, 3));
  // Each cube's top face shows its own colour: the dominant channel of its diffuse colour.
  for (int cube = 0; cube < 16; ++cube) {
    const auto pixel = harness.CubeCentrePixel(cube);
    const auto got = picture.At(pixel[0], pixel[1]);
    const auto want = RenderHarness::CubeColour(cube);
    SCOPED_TRACE("cube " + std::to_string(cube) + " at " + std::to_string(pixel[0]) + "," +
                 std::to_string(pixel[1]) + ": " + std::to_string(got[0]) + " " + std::to_string(got[1]) +
                 " " + std::to_string(got[2]));
    EXPECT_FALSE(Near(got, kClearColour, 10));
    for (int c = 0; c < 3; ++c) {
      if (want[c] > 0.5f) {
        EXPECT_GT(got[c], 110);
      }
      if (want[c] < 0.3f) {
        EXPECT_LT(got[c], 90);
      }
    }
  }
}

}  // namespace
