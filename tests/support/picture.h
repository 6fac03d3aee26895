#pragma once
// A picture of a window (a PNG the test took) as 8-bit red, green and blue, for a few checks
// at known places: one pixel, the pixels of a band of rows close to a colour, or the pixels
// of a box that pass a colour test.
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct Rgb {
    int r, g, b;
};

inline std::string Show(const Rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    Picture() = default;
    // The file's picture; empty (width 0) when it could not be read.
    explicit Picture(const std::filesystem::path& file) { Load(file); }

    bool Load(const std::filesystem::path& file) {
        int channels = 0;
        unsigned char* pixels = stbi_load(file.c_str(), &width, &height, &channels, 3);
        if (pixels == nullptr) {
            width = height = 0;
            rgb.clear();
            return false;
        }
        rgb.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 3);
        stbi_image_free(pixels);
        return true;
    }
    Rgb At(float x, float y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
    // Pixels of rows [top, bottom) close to the colour.
    int Count(const Rgb& colour, int tolerance, float top = 0.0f, float bottom = 1e9f) const {
        return Count(0, static_cast<int>(top), width, static_cast<int>(bottom), CloseTo(colour, tolerance));
    }
    // Pixels of the box [x0, x1) x [y0, y1) that pass the test.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(int, int, int)>& test) const {
        int count = 0;
        ForEachPassing(x0, y0, x1, y1, test, [&](int, int) { ++count; });
        return count;
    }
    // The smallest box [left, right) x [top, bottom) that holds every pixel of the box
    // [x0, x1) x [y0, y1) that passes the test; all -1 when none does.
    struct Box {
        int left = -1, top = -1, right = -1, bottom = -1;
    };
    Box Bounds(int x0, int y0, int x1, int y1, const std::function<bool(int, int, int)>& test) const {
        Box box;
        ForEachPassing(x0, y0, x1, y1, test, [&](int x, int y) {
            if (box.left < 0) box = {x, y, x + 1, y + 1};
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        });
        return box;
    }
    static bool Near(const Rgb& a, const Rgb& b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }
    // The colour test of being near the colour, for Count and Bounds.
    static std::function<bool(int, int, int)> CloseTo(const Rgb& colour, int tolerance) {
        return [colour, tolerance](int r, int g, int b) { return Near({r, g, b}, colour, tolerance); };
    }

private:
    template <typename Visit>
    void ForEachPassing(int x0, int y0, int x1, int y1, const std::function<bool(int, int, int)>& test,
                        Visit visit) const {
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                const unsigned char* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
                if (test(p[0], p[1], p[2])) visit(x, y);
            }
    }
};

// Colour tests for Picture::Count: full colours of the screens' texts and fills, with room
// for the edges' blending.
inline bool IsRed(int r, int g, int b) { return r > 200 && g < 60 && b < 60; }
inline bool IsYellow(int r, int g, int b) { return r > 200 && g > 200 && b < 60; }
inline bool IsGreen(int r, int g, int b) { return r < 60 && g > 200 && b < 60; }
inline bool IsWhite(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
inline bool IsDark(int r, int g, int b) { return r < 40 && g < 40 && b < 40; }

// The level's frame around the grid, as the heads-up display shows it over the board.
constexpr Rgb kBoardFrame{75, 170, 185};
constexpr int kFrameTolerance = 8;

}  // namespace testsupport
