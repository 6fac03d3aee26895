#include "level/h2b_parser.h"

#include <algorithm>
#include <cstring>

#include "GW/GFile.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "H2B files are little-endian and are copied into memory as they are");

namespace {

// Smallest size of the variable-length records: every string is at least its zero byte.
constexpr uint64_t kMinMaterialBytes = sizeof(H2B::ATTRIBUTES) + H2B::kMaterialNameCount;
constexpr uint64_t kMinMeshBytes = 1 + 3 * sizeof(uint32_t);
constexpr size_t kMaxStringBytes = 260;  // 259 characters and the zero byte

// Reads from a byte buffer without ever stepping past its end.
class ByteCursor {
public:
    explicit ByteCursor(const std::vector<char>& bytes) : bytes_(bytes) {}

    uint64_t Remaining() const { return bytes_.size() - position_; }

    bool Read(void* out, uint64_t count) {
        if (count > Remaining()) return false;
        if (count > 0) std::memcpy(out, bytes_.data() + position_, static_cast<size_t>(count));
        position_ += static_cast<size_t>(count);
        return true;
    }

    bool ReadU32(uint32_t& out) { return Read(&out, sizeof out); }

    // A zero-terminated string of at most 259 characters; null for the empty string.
    bool ReadString(std::set<std::string>& interned, const char*& out) {
        size_t limit = static_cast<size_t>(std::min<uint64_t>(kMaxStringBytes, Remaining()));
        const char* start = bytes_.data() + position_;
        const void* zero = std::memchr(start, 0, limit);
        if (zero == nullptr) return false;
        size_t length = static_cast<const char*>(zero) - start;
        position_ += length + 1;
        out = length == 0 ? nullptr : interned.emplace(start, length).first->c_str();
        return true;
    }

private:
    const std::vector<char>& bytes_;
    size_t position_ = 0;
};

bool ReadWholeFile(const std::string& path, std::vector<char>& bytes) {
    GW::SYSTEM::GFile file;
    file.Init();
    unsigned int size = 0;
    if (file.QueryFileSize(path.c_str(), size) != GW::GReturn::SUCCESS) return false;
    if (file.OpenForBinaryRead(path.c_str()) != GW::GReturn::SUCCESS) return false;
    bytes.assign(size, 0);
    return file.ReadBytes(bytes.data(), size) == GW::GReturn::SUCCESS;
}

// The renderer draws every mesh straight out of the level's shared arrays, so a range or an
// index outside the file's own arrays would make it read past them on the GPU.
bool DrawsStayInsideArrays(const H2BReader& reader) {
    for (const H2B::MESH& mesh : reader.meshes) {
        uint64_t end = uint64_t{mesh.drawInfo.indexOffset} + mesh.drawInfo.indexCount;
        if (end > reader.indexCount) return false;
    }
    for (uint32_t index : reader.indices) {
        if (index >= reader.vertexCount) return false;
    }
    return true;
}

}  // namespace

bool IsAcceptedH2BVersion(const std::array<uint8_t, 4>& version) {
    // Each byte is compared as a signed 8-bit number, so bytes from 0x80 up count as too small.
    return static_cast<int8_t>(version[1]) >= 0x31 && static_cast<int8_t>(version[2]) >= 0x39 &&
           static_cast<int8_t>(version[3]) >= 0x64;
}

bool ParseH2BFile(H2BReader& reader, const std::string& path) {
    reader = H2BReader{};
    std::vector<char> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    return ParseH2BBytes(reader, bytes);
}

bool ParseH2BBytes(H2BReader& reader, const std::vector<char>& bytes) {
    reader = H2BReader{};
    ByteCursor cursor(bytes);

    if (!cursor.Read(reader.version.data(), reader.version.size())) return false;
    if (!IsAcceptedH2BVersion(reader.version)) return false;
    if (!cursor.ReadU32(reader.vertexCount) || !cursor.ReadU32(reader.indexCount) ||
        !cursor.ReadU32(reader.materialCount) || !cursor.ReadU32(reader.meshCount)) {
        return false;
    }

    // Reserve nothing the file cannot fill: every section is checked against what is left first.
    uint64_t vertexBytes = uint64_t{reader.vertexCount} * sizeof(H2B::VERTEX);
    if (vertexBytes > cursor.Remaining()) return false;
    reader.vertices.resize(reader.vertexCount);
    if (!cursor.Read(reader.vertices.data(), vertexBytes)) return false;

    uint64_t indexBytes = uint64_t{reader.indexCount} * sizeof(uint32_t);
    if (indexBytes > cursor.Remaining()) return false;
    reader.indices.resize(reader.indexCount);
    if (!cursor.Read(reader.indices.data(), indexBytes)) return false;

    uint64_t materialBytes = uint64_t{reader.materialCount} * (kMinMaterialBytes + sizeof(H2B::BATCH));
    if (materialBytes > cursor.Remaining()) return false;
    reader.materials.resize(reader.materialCount);
    for (H2B::MATERIAL& material : reader.materials) {
        if (!cursor.Read(&material.attributes, sizeof material.attributes)) return false;
        for (const char*& name : material.names) {
            if (!cursor.ReadString(reader.internedStrings, name)) return false;
        }
    }

    uint64_t batchBytes = uint64_t{reader.materialCount} * sizeof(H2B::BATCH);
    if (batchBytes > cursor.Remaining()) return false;
    reader.batches.resize(reader.materialCount);
    if (!cursor.Read(reader.batches.data(), batchBytes)) return false;

    if (uint64_t{reader.meshCount} * kMinMeshBytes > cursor.Remaining()) return false;
    reader.meshes.resize(reader.meshCount);
    for (H2B::MESH& mesh : reader.meshes) {
        if (!cursor.ReadString(reader.internedStrings, mesh.name)) return false;
        if (!cursor.ReadU32(mesh.drawInfo.indexCount) || !cursor.ReadU32(mesh.drawInfo.indexOffset) ||
            !cursor.ReadU32(mesh.materialIndex)) {
            return false;
        }
    }

    return DrawsStayInsideArrays(reader);
}
