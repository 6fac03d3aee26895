// Writes the game's background image: a deep blue vertical gradient with a faint cell grid
// and a soft glow in the middle, 512 x 256 RGBA.
//   make_background_image <output.png>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    // Exit status is 2 for a wrong argument count, 1 when the PNG cannot be written and 0
    // otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    const int width = 512, height = 256, cell = 32;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // t runs from 0 on the top row to 1 on the bottom one (255 / 255), so green and blue
            // brighten downward.
            const float t = static_cast<float>(y) / (height - 1);
            const float dx = (x - width * 0.5f) / width, dy = (y - height * 0.5f) / height;
            // The glow is 1 at the centre and fades outward: at a corner dx = dy = -0.5, giving
            // exp(-6), about 0.0025.
            const float glow = std::exp(-(dx * dx + dy * dy) * 12.0f);
            // Lines fall on every 32nd column and row from 0, giving 16 vertical and 8 horizontal
            // lines.
            const bool gridLine = (x % cell == 0) || (y % cell == 0);
            float r = 10 + 20 * glow, g = 14 + 30 * glow + 10 * t, b = 40 + 60 * t + 50 * glow;
            if (gridLine) {
                r += 18;
                g += 28;
                b += 40;
            }
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(std::min(255.0f, r));
            p[1] = static_cast<unsigned char>(std::min(255.0f, g));
            p[2] = static_cast<unsigned char>(std::min(255.0f, b));
            p[3] = 255;
        }
    }
    // A row stride of width * 4 bytes matches the tightly packed RGBA buffer.
    if (!stbi_write_png(argv[1], width, height, 4, pixels.data(), width * 4)) {
        std::fprintf(stderr, "make_background_image: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
