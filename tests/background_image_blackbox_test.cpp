// The real game with a background image in its folder that claims more than the device holds,
// on a display of its own. Its 400 KB once held the start-up for seconds at 2 GB while the whole
// image was decoded, only to be refused after. Now the header refuses it: the game says so,
// reaches its menu as soon as with the shipped image, at no more memory, and "Exit" ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/driven_game.h"
#include "support/grey_png.h"

namespace {

struct StartUp {
    double cpuSecondsAtMenu = 0;
    long peakResidentKilobytes = 0;
    std::string output;
};

// What the game's start-up prints before its first splash frame, and how long it may take.
struct Awaited {
    std::string line;
    std::chrono::seconds within{0};
};

// The game from the folder through its splash to the main menu and out by "Exit", started
// through the launcher when one is given, with the awaited line seen before the splash.
StartUp ToTheMenuAndOut(const testsupport::GameFolderCopy& folder, const std::vector<std::string>& launcher = {},
                        const Awaited& first = {}) {
    StartUp run;
    testsupport::DrivenGame game(folder, launcher);
    EXPECT_TRUE(game.FindWindow()) << game.Diagnostics();
    const testsupport::ScreenLayout layout = game.Layout();
    EXPECT_GT(layout.W, 0.0f) << game.Diagnostics();
    if (!first.line.empty()) { EXPECT_TRUE(game.Await(first.line, first.within)) << game.Diagnostics(); }
    // The key is held from the window's first splash frame, so the menu follows the
    // renderer's start-up, the image's load in it, after a frame or two.
    EXPECT_TRUE(game.SkipSplash()) << game.Diagnostics();
    run.cpuSecondsAtMenu = game.CpuSeconds();
    EXPECT_TRUE(game.ExitFromTheMenu(layout));
    EXPECT_EQ(game.Errors(), "");
    run.peakResidentKilobytes = game.PeakResidentKilobytes();
    run.output = game.Output();
    return run;
}

TEST(BackgroundImageBlackBox, AnImageClaimingMoreThanTheDeviceHoldsIsRefusedAndTheMenuComesUpAsUsual) {
    // A display of its own: keys sent to this window must not land in another test's.
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);

    const testsupport::GameFolderCopy shipped;
    const StartUp usual = ToTheMenuAndOut(shipped);
    if (HasFailure()) return;

    const testsupport::GameFolderCopy bombed;
    const std::string bomb = testsupport::BlackGreyPng(20000, 20000);
    ASSERT_LT(bomb.size(), 500u * 1024);
    testsupport::WriteFile(bombed.root() / "Images/Background.png", bomb);
    const StartUp refused = ToTheMenuAndOut(bombed);
    if (HasFailure()) return;

    EXPECT_NE(refused.output.find("\n[VulkanRenderer] Background image \"../Images/Background.png\" could not be "
                                  "loaded: larger than the device can hold; drawing without a background instead\n"),
              std::string::npos)
        << refused.output;
    // Decoded, the image is 1.6 GB and many seconds of work; the game without it needs less of
    // both than with its own 512 by 256. The margins are noise, not room for a decode.
    EXPECT_LT(refused.peakResidentKilobytes, usual.peakResidentKilobytes + 32 * 1024)
        << "usual " << usual.peakResidentKilobytes << " KB";
    EXPECT_LT(refused.cpuSecondsAtMenu, usual.cpuSecondsAtMenu + 3.0)
        << "usual " << usual.cpuSecondsAtMenu << " s";
}

}  // namespace

// An image the device can hold, 16384 by 16384, whose gigabytes the game may not have: under a
// limit on its address space the memory for the image's copy runs out on the way to the
// device. That once stopped the game with "CreateGpuBuffer failed"; the image is decoration,
// so the game names it, releases what it had made for it and reaches its menu. (Without a
// limit the image is drawn: the device can hold it.) A game built with the sanitizers cannot
// run under such a limit, so this one is the plain build.
TEST(BackgroundImageBlackBox, AnImageWhoseMemoryCannotBeHadIsNamedAndTheMenuComesUp) {
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    // It reports, at the device's end, every object the game did not release.
    ::setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);

    const testsupport::GameFolderCopy folder;
    const std::string image = testsupport::BlackGreyPng(16384, 16384);
    ASSERT_LT(image.size(), 400u * 1024);
    testsupport::WriteFile(folder.root() / "Images/Background.png", image);
    // As "ulimit -v 4000000" in a shell: enough for the game and the decoded image, not for
    // the image's copies on the way to the device as well.
    const std::vector<std::string> limit = {"/usr/bin/prlimit", "--as=4096000000", "--"};
    // The line comes after the whole image is decoded: a gigabyte of pixels, some ten seconds
    // of one core's work, and more on a machine whose cores other tests share, before the
    // first splash frame.
    const std::string named =
        "\n[VulkanRenderer] Background image \"../Images/Background.png\" could not be loaded: not enough memory for "
        "it (VkResult = -2); drawing without a background instead\n";
    const StartUp limited = ToTheMenuAndOut(folder, limit, {named, std::chrono::seconds(120)});
    if (HasFailure()) return;

    EXPECT_EQ(limited.output.find("VUID"), std::string::npos) << limited.output;
    EXPECT_EQ(limited.output.find("Validation"), std::string::npos) << limited.output;
}
