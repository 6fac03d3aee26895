#include "support/render_harness.h"

#include <cmath>
#include <vector>

#include "app/application_setup.h"
#include "app/connectors.h"
#include "app/game_config.h"
#include "components/APP.h"
#include "components/DRAW.h"
#include "components/H2B.h"
#include "components/UI.h"
#include "components/UTIL.h"

namespace {

constexpr float kCellSize = 2.0f;
constexpr float kCubeHalf = 0.8f;
constexpr int kColumns = 8;

std::array<float, 3> CubeWorldCentre(int index) {
    const int column = index % kColumns;
    const int row = index / kColumns;
    return {(column - 3.5f) * kCellSize, 0.0f, (row - 7.5f) * kCellSize};
}

// The six faces of a cube centred at the origin, each as a quad listed counter-clockwise when
// seen from outside along the face normal.
void AppendCube(std::vector<H2B::VERTEX>& vertices, std::vector<unsigned int>& indices) {
    const float h = kCubeHalf;
    struct Face {
        H2B::VECTOR normal, u, v;
    };
    const Face faces[6] = {
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Face& f : faces) {
        const unsigned int start = static_cast<unsigned int>(vertices.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            H2B::VERTEX vertex;
            vertex.position = {f.normal.x * h + (f.u.x * c[0] + f.v.x * c[1]) * h,
                               f.normal.y * h + (f.u.y * c[0] + f.v.y * c[1]) * h,
                               f.normal.z * h + (f.u.z * c[0] + f.v.z * c[1]) * h};
            vertex.uvw = {(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f, 0};
            vertex.normal = f.normal;
            vertices.push_back(vertex);
        }
        const unsigned int local = start % 24;
        // Counter-clockwise seen from outside in world space is clockwise on the screen (the
        // projection flips y): the pipeline keeps clockwise triangles.
        for (unsigned int k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(local + k);
    }
}

}  // namespace

std::array<float, 3> RenderHarness::CubeColour(int index) {
    static const std::array<float, 3> colours[4] = {
        {0.9f, 0.1f, 0.1f}, {0.1f, 0.2f, 0.9f}, {0.9f, 0.85f, 0.1f}, {0.1f, 0.8f, 0.2f}};
    return colours[index % 4];
}

RenderHarness::RenderHarness(const RenderHarnessOptions& options) : options_(options) {
    const std::string& dir = options.gameDir;
    const std::string background =
        options.backgroundImage.empty() ? dir + "/Images/Background.png" : options.backgroundImage;
    const std::string font = options.font.empty() ? dir + "/Fonts/DejaVuSans.ttf" : options.font;
    const std::string ini =
        "[Level1]\nlevelFile=" + dir + "/no-level-here.json\nmodelPath=" + dir +
        "/no-models-here\n[Window]\nwidth=" + std::to_string(options.width) +
        "\nheight=" + std::to_string(options.height) + "\nxstart=0\nystart=0\n[Shaders]\nvertex=" + dir +
        "/Shaders/VertexShader.hlsl\npixel=" + dir + "/Shaders/PixelShader.hlsl\n[Text]\nfontMainMenu=" + font +
        "\n[Images]\nbackground=" + background + "\n";
    // The game systems' connector binds the dispatcher, as in the program's start-up.
    registry_.ctx().emplace<entt::dispatcher>();
    RunConnectors(registry_);
    registry_.ctx().emplace<UTIL::Config>(UTIL::Config{GameConfig::FromText(ini)});
    registry_.ctx().emplace<UI::UIManager>();
    application_ = SetUpApplication(registry_);
    registry_.ctx().emplace<UTIL::DeltaTime>();
    // The splash and the menus cover the whole window; the board shows under the heads-up
    // display, so the harness goes straight there: the splash over, the one hand-off frame,
    // then the display of a running game.
    registry_.ctx().emplace<UI::SplashScreenManager>().currentScreen = UI::SplashScreen::DONE;
    Pass();
    registry_.ctx().get<UI::UIManager>().state = UI::UIState::IN_GAME_HUD;
}

RenderHarness::~RenderHarness() {
    registry_.clear<DRAW::VulkanRenderer>();
    registry_.clear();
}

void RenderHarness::BuildCubeScene(int count) {
    std::vector<H2B::VERTEX> vertices;
    std::vector<unsigned int> indices;
    for (int i = 0; i < count; ++i) {
        const int vertexStart = static_cast<int>(vertices.size());
        const unsigned int indexStart = static_cast<unsigned int>(indices.size());
        AppendCube(vertices, indices);
        const entt::entity mesh = registry_.create();
        registry_.emplace<DRAW::GeometryData>(mesh, DRAW::GeometryData{indexStart, 36u, vertexStart});
        DRAW::GPUInstance instance{};
        instance.transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const auto centre = CubeWorldCentre(i);
        instance.transform[12] = centre[0];
        instance.transform[13] = centre[1];
        instance.transform[14] = centre[2];
        const auto colour = CubeColour(i);
        instance.material.diffuse = {colour[0], colour[1], colour[2]};
        instance.material.specular = {0.2f, 0.2f, 0.2f};
        instance.material.specularExponent = 32.0f;
        registry_.emplace<DRAW::GPUInstance>(mesh, instance);
    }
    // A later scene replaces the arrays through the same components, as a new level would.
    if (!registry_.all_of<DRAW::VulkanVertexBuffer>(application_))
        registry_.emplace<DRAW::VulkanVertexBuffer>(application_);
    registry_.emplace_or_replace<std::vector<H2B::VERTEX>>(application_, std::move(vertices));
    registry_.patch<DRAW::VulkanVertexBuffer>(application_);
    if (!registry_.all_of<DRAW::VulkanIndexBuffer>(application_))
        registry_.emplace<DRAW::VulkanIndexBuffer>(application_);
    registry_.emplace_or_replace<std::vector<unsigned int>>(application_, std::move(indices));
    registry_.patch<DRAW::VulkanIndexBuffer>(application_);
}

std::array<int, 2> RenderHarness::CubeCentrePixel(int index) const {
    // Camera 32 units above the origin looking down: +x to the right, +z up the picture; the
    // cube's top face is at y = kCubeHalf.
    const auto centre = CubeWorldCentre(index);
    const float aspect = static_cast<float>(options_.width) / options_.height;
    const float s = 1.0f / std::tan(75.0f * 0.017453292f * 0.5f);
    const float depth = 32.0f - kCubeHalf;
    const float xNdc = (s / aspect) * centre[0] / depth;
    const float yNdc = -s * centre[2] / depth;
    return {static_cast<int>((xNdc + 1.0f) * 0.5f * options_.width),
            static_cast<int>((yNdc + 1.0f) * 0.5f * options_.height)};
}

void RenderHarness::Pass() {
    if (registry_.valid(application_) && registry_.all_of<APP::Window>(application_) &&
        !registry_.all_of<APP::WindowClosed>(application_))
        registry_.patch<APP::Window>(application_);
}
