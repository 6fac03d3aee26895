// H2B mesh files: any bytes are read or refused, and a file that is read draws only inside
// its own arrays.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "level/h2b_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<char> bytes(data, data + size);
    H2BReader reader;
    if (!ParseH2BBytes(reader, bytes)) return 0;
    FUZZ_CHECK(reader.vertices.size() == reader.vertexCount);
    FUZZ_CHECK(reader.indices.size() == reader.indexCount);
    FUZZ_CHECK(reader.materials.size() == reader.materialCount);
    FUZZ_CHECK(reader.batches.size() == reader.materialCount);
    FUZZ_CHECK(reader.meshes.size() == reader.meshCount);
    for (std::uint32_t index : reader.indices) FUZZ_CHECK(index < reader.vertexCount);
    for (const H2B::MESH& mesh : reader.meshes) {
        FUZZ_CHECK(std::uint64_t{mesh.drawInfo.indexOffset} + mesh.drawInfo.indexCount <= reader.indexCount);
    }
    return 0;
}
