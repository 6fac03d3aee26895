// The wave check: any bytes are judged without reading outside them, and what it hands on
// passes it again unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "mci/wave_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    const auto wave = mci::PlayableWave(bytes.data(), bytes.size());
    if (!wave) return 0;
    const auto again = mci::PlayableWave(wave->data(), wave->size());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *wave);
    return 0;
}
