#pragma once
// A renderer on a real window, set up the way the game sets up its application entity, with
// a synthetic scene of coloured cubes laid out on the board (8 columns, 2 units apart). Used
// by the renderer's window tests and by the frame benchmark.
#include <entt/entt.hpp>

#include <array>
#include <string>

struct RenderHarnessOptions {
    int width = 1280;
    int height = 720;
    std::string gameDir;  // the staged game folder (shaders, font, image)
    std::string backgroundImage;  // empty: the game folder's Images/Background.png
    std::string font;  // empty: the game folder's Fonts/DejaVuSans.ttf
};

class RenderHarness {
public:
    // Runs the connectors, makes the configuration, the UI manager and the application entity,
    // and leaves the screens on the heads-up display (one pass drawn).
    explicit RenderHarness(const RenderHarnessOptions& options);
    ~RenderHarness();

    entt::registry& Registry() { return registry_; }
    entt::entity Application() const { return application_; }

    // Replaces the level arrays with `count` cubes (one mesh each) and creates their mesh
    // entities: the cube at position i stands in column i % 8, row i / 8; colours cycle red,
    // blue, yellow, green.
    void BuildCubeScene(int count);
    // The window pixel at the centre of cube i (from the projection).
    std::array<int, 2> CubeCentrePixel(int index) const;
    static std::array<float, 3> CubeColour(int index);

    // One pass of the window: pump, then a frame when the window is still there.
    void Pass();

private:
    entt::registry registry_;
    entt::entity application_ = entt::null;
    RenderHarnessOptions options_;
};
