// The renderer's pure pieces: projection, instance capacity growth, default scene data and
// the camera's share of it, the Vulkan result check, the memory-type search, the text reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/application_setup.h"
#include "components/DRAW.h"
#include "render/VulkanBuffers.h"
#include "render/renderer_systems.h"
#include "support/temp_folder.h"

namespace {

TEST(RendererProjection, MatchesTheBoardSettingsAt1280By720) {
    // The expected values fit 1/tan(75°/2) ≈ 1.3032 as the y scale, negated in m[5]. That value
    // over the aspect 1.7778 gives 0.7331 in m[0]. In m[10], far/(far − near) = 100/99.9 =
    // 1.001001, and in m[14], −near·far/(far − near) = −10/99.9 = −0.1001001.
    const auto m = MakeProjectionMatrix(1280.0f / 720.0f, 75.0f, 0.1f, 100.0f);
    EXPECT_NEAR(m[0], 0.7330643f, 1e-6f);
    EXPECT_NEAR(m[5], -1.3032254f, 1e-6f);
    EXPECT_NEAR(m[10], 1.001001f, 1e-6f);
    EXPECT_EQ(m[11], 1.0f);
    EXPECT_NEAR(m[14], -0.1001001f, 1e-6f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(m[i], 0.0f) << "element " << i;
}

TEST(RendererProjection, ANearZeroAspectRatioLeavesTheMatrixZero) {
    // Zero, a tiny positive and a tiny negative aspect each give all zeros, so the guard catches
    // values near zero on both sides, not only zero itself.
    for (float aspect : {0.0f, 1.0e-6f, -1.1920929e-6f}) {
        const auto m = MakeProjectionMatrix(aspect, 75.0f, 0.1f, 100.0f);
        for (float v : m) EXPECT_EQ(v, 0.0f) << "aspect " << aspect;
    }
}

TEST(RendererBuffers, InstanceCapacityDoublesUntilItHoldsTheMeshes) {
    struct Case {
        uint64_t capacity, needed, expected;
    };
    // Each row is capacity, need, result: 16 for 100 doubles through 32 and 64 to 128, while a
    // need of 16 or 0 keeps the capacity as it is.
    for (const Case& c : {Case{16, 17, 32}, Case{16, 100, 128}, Case{16, 16, 16}, Case{16, 0, 16}, Case{32, 33, 64},
                          Case{128, 129, 256}}) {
        EXPECT_EQ(GrowInstanceCapacity(c.capacity, c.needed), c.expected) << c.capacity << " for " << c.needed;
    }
}

TEST(RendererSceneData, DefaultsCarryTheSunAndTheRenderersProjection) {
    entt::registry registry;
    const entt::entity e = registry.create();
    DRAW::VulkanRenderer& renderer = registry.emplace<DRAW::VulkanRenderer>(e);
    renderer.projection = MakeProjectionMatrix(1280.0f / 720.0f, 75.0f, 0.1f, 100.0f);
    // MakeDefaultSceneData copies the renderer's projection, so that must be set first; the sun
    // direction is (−1, −1, 2) normalised, 1/√6 ≈ 0.4082 per unit.
    MakeDefaultSceneData(registry, e);
    const auto& scene = registry.get<DRAW::SceneData>(e);
    EXPECT_NEAR(scene.sunDirection[0], -0.4082483f, 1e-6f);
    EXPECT_NEAR(scene.sunDirection[1], -0.4082483f, 1e-6f);
    EXPECT_NEAR(scene.sunDirection[2], 0.8164966f, 1e-6f);
    EXPECT_EQ(scene.sunDirection[3], 0.0f);
    EXPECT_EQ(scene.sunColor, (std::array<float, 4>{0.9f, 0.9f, 0.9f, 1.0f}));
    EXPECT_EQ(scene.sunAmbient, (std::array<float, 4>{0.2f, 0.2f, 0.2f, 1.0f}));
    EXPECT_EQ(scene.camPos, (std::array<float, 4>{}));
    EXPECT_EQ(scene.projection, renderer.projection);
}

TEST(RendererSceneData, TheCameraGivesPositionAndViewEveryUpload) {
    entt::registry registry;
    const entt::entity e = registry.create();
    registry.emplace<DRAW::VulkanRenderer>(e);
    registry.emplace<DRAW::VulkanUniformBuffer>(e);
    MakeDefaultSceneData(registry, e);
    // The camera sits on an entity of its own, not on the renderer's entity, so the upload has to
    // find it elsewhere in the registry.
    registry.emplace<DRAW::Camera>(registry.create(), DRAW::Camera{MakeBoardCameraWorldMatrix()});
    UploadSceneData(registry, e);
    const auto& scene = registry.get<DRAW::SceneData>(e);
    // The fourth component is 1, a point, unlike the sun direction's 0.
    EXPECT_EQ(scene.camPos, (std::array<float, 4>{0.0f, 32.0f, 0.0f, 1.0f}));
    // The view undoes the camera: the camera's own position lands on the origin.
    const float x = 0, y = 32, z = 0;
    const auto& v = scene.view;
    // The view is read column-major, with its translation in v[12] to v[14]; applying it to (0,
    // 32, 0) must give the origin.
    EXPECT_NEAR(x * v[0] + y * v[4] + z * v[8] + v[12], 0.0f, 1e-5f);
    EXPECT_NEAR(x * v[1] + y * v[5] + z * v[9] + v[13], 0.0f, 1e-5f);
    EXPECT_NEAR(x * v[2] + y * v[6] + z * v[10] + v[14], 0.0f, 1e-5f);
    // The origin is 32 units in front of the camera.
    EXPECT_NEAR(v[14], 32.0f, 1e-5f);

    // A camera that cannot be inverted keeps the previous view.
    const auto previousView = scene.view;
    registry.clear<DRAW::Camera>();
    registry.emplace<DRAW::Camera>(registry.create(), DRAW::Camera{});
    UploadSceneData(registry, e);
    EXPECT_EQ(registry.get<DRAW::SceneData>(e).view, previousView);
}

// A negative result stops the program with status 1 and a line naming the call, never with
// a signal.
TEST(RendererResultCheck, ReportsNonZeroResultsAndStopsOnNegativeOnesWithStatusOne) {
    testing::internal::CaptureStderr();
    // VK_SUCCESS prints nothing, and VK_INCOMPLETE (5, positive) is reported while the test goes
    // on; VK_ERROR_DEVICE_LOST (−4) ends the process, so EXPECT_EXIT runs it in a child.
    VkResultCheck(VK_SUCCESS, "vkQueueSubmit");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    VkResultCheck(VK_INCOMPLETE, "vkQueueSubmit");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[vulkan] Error: VkResult = 5\n");
    // The pattern is a regular expression, hence the escaped brackets; the report line must come
    // before the fatal line.
    EXPECT_EXIT(VkResultCheck(VK_ERROR_DEVICE_LOST, "vkQueueSubmit"), testing::ExitedWithCode(1),
                "\\[vulkan\\] Error: VkResult = -4\nFatal error: vkQueueSubmit failed: VkResult = -4\n");
}

TEST(RendererMemoryTypes, FirstTypeInTheMaskWithEveryWantedFlag) {
    // The four types carry device local (1), host visible (2) and host coherent (4); wanting 6
    // picks the first type with both bits, type 2.
    VkPhysicalDeviceMemoryProperties memory{};
    memory.memoryTypeCount = 4;
    memory.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    memory.memoryTypes[1].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    memory.memoryTypes[2].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    memory.memoryTypes[3].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                          VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    struct Case {
        uint32_t mask, flags, expected;
    };
    for (const Case& c :
         {Case{0xF, 1, 0}, Case{0xF, 2, 1}, Case{0xF, 6, 2}, Case{0x1, 6, UINT32_MAX}, Case{0x9, 6, 3}, Case{0x8, 0, 3},
          Case{0x0, 0, UINT32_MAX}, Case{0x30, 0, UINT32_MAX}, Case{0xF, 0x10, UINT32_MAX}}) {
        EXPECT_EQ(FindMemoryTypeIndex(memory, c.mask, c.flags), c.expected)
            << "mask " << c.mask << " flags " << c.flags;
    }
}

TEST(RendererTextFile, ReadsTheWholeFileUnchangedOrReportsItMissing) {
    const testsupport::TempFolder temp;
    const std::filesystem::path& folder = temp.path();
    // The CR LF and the binary write check that the reader keeps line ends byte for byte.
    const std::string text = "float4 main() : SV_TARGET\r\n{ return 1; }\n";
    { std::ofstream(folder / "shader.hlsl", std::ios::binary) << std::string(text.data(), text.size()); }
    { std::ofstream(folder / "empty.hlsl", std::ios::binary); }
    EXPECT_EQ(ReadTextFile((folder / "shader.hlsl").string()), text);

    std::filesystem::create_directory(folder / "folder.hlsl");
    struct Case {
        const char* name;
        std::string line;  // after the quoted path; none for a file that is read
    };
    // "Not Found!" is for a file that is not there; an empty one is read, as empty.
    for (const Case& c : {Case{"missing.hlsl", " Not Found!\n"},
                          Case{"folder.hlsl", " cannot be read: Is a directory\n"}, Case{"empty.hlsl", ""}}) {
        const std::string path = (folder / c.name).string();
        testing::internal::CaptureStdout();
        // All three return an empty string, so only the printed line tells a missing file or a
        // directory from an empty file.
        EXPECT_EQ(ReadTextFile(path), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  c.line.empty() ? "" : "ERROR: File \"" + path + "\"" + c.line);
    }
}

TEST(RendererStartUp, StopsWithoutAWindowEvenWhenTheSettingsAreMissingToo) {
    entt::registry registry;
    // Connecting hooks the renderer's construction, so the emplace below runs the start-up, which
    // dies here with no window; the empty pattern accepts any death message.
    ConnectRendererSystems(registry);
    const entt::entity e = registry.create();
    EXPECT_DEATH(registry.emplace<DRAW::VulkanRenderer>(e), "");
}

}  // namespace
