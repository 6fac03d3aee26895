// The one unit that holds stb_image's implementation (the background image loader uses it).
#include <cstdint>
#include <cstdlib>

#include "render/image_decoder_limit.h"

namespace {

// No bound outside a decode that sets one.
thread_local std::size_t largestGrowth = SIZE_MAX;

// stb_image reallocates only to grow a buffer whose size the data decides (PNG's compressed
// and inflated streams); every other buffer is sized from the header, checked beforehand.
void* GrowWithinLimit(void* block, std::size_t bytes) {
    return bytes > largestGrowth ? nullptr : std::realloc(block, bytes);
}

}  // namespace

ImageDecoderGrowthLimit::ImageDecoderGrowthLimit(std::size_t largestBytes) : previous_(largestGrowth) {
    largestGrowth = largestBytes;
}

ImageDecoderGrowthLimit::~ImageDecoderGrowthLimit() { largestGrowth = previous_; }

#define STBI_MALLOC(bytes) std::malloc(bytes)
#define STBI_REALLOC(block, bytes) GrowWithinLimit(block, bytes)
#define STBI_FREE(block) std::free(block)
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
