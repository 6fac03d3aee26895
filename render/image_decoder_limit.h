#pragma once
// A bound on how far stb_image may grow a buffer while it decodes on this thread. Its PNG
// decoder inflates the compressed stream into a buffer that it doubles for as long as the
// stream goes on, whatever size the header gives: a megabyte of file that claims one pixel
// can hold it for seconds at gigabytes. A growth past the bound fails the decode ("outofmem").
#include <cstddef>

class ImageDecoderGrowthLimit {
public:
    explicit ImageDecoderGrowthLimit(std::size_t largestBytes);
    ~ImageDecoderGrowthLimit();
    ImageDecoderGrowthLimit(const ImageDecoderGrowthLimit&) = delete;
    ImageDecoderGrowthLimit& operator=(const ImageDecoderGrowthLimit&) = delete;

private:
    std::size_t previous_;
};
