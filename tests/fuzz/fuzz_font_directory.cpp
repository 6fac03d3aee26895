// The font check: any bytes are judged without reading outside them, and what it lets
// through is larger than the smallest font the UI library accepts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "render/font_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so any read past its end is caught.
    const std::vector<unsigned char> bytes(data, data + size);
    if (IsUsableFontFile(bytes.data(), bytes.size())) FUZZ_CHECK(bytes.size() > 100);
    return 0;
}
