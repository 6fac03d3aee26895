#include "level/h2b_reader.h"

#include <algorithm>
#include <cmath>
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

const char* Intern(std::set<std::string>& strings, const char* text) {
    return text == nullptr ? nullptr : strings.emplace(text).first->c_str();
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

void ImportH2BFiles(CPULevelData& store, const std::string& modelPath,
                    const LevelFileModelTable& table, GW::SYSTEM::GLog log) {
    log.WriteCategorized("MESSAGE", "Begin Importing .H2B File Data.");
    H2BReader reader;

    for (const auto& [key, entry] : table) {
        std::string path = modelPath + "/" + key;
        if (!ParseH2BFile(reader, path)) {
            log.WriteCategorized("ERROR", ("H2B Not Found: " + path).c_str());
            log.WriteCategorized("WARNING", "Loading will continue but model(s) are missing.");
            continue;
        }
        log.WriteCategorized("INFO", ("H2B Imported: " + key).c_str());

        // The reader's strings go with its next parse; the store keeps its own copies.
        for (H2B::MATERIAL& material : reader.materials) {
            for (const char*& name : material.names) name = Intern(store.internedStrings, name);
        }
        for (H2B::MESH& mesh : reader.meshes) mesh.name = Intern(store.internedStrings, mesh.name);

        DRAW::LevelModel model;
        model.fileName = Intern(store.internedStrings, key.c_str());
        model.vertexCount = reader.vertexCount;
        model.indexCount = reader.indexCount;
        model.materialCount = reader.materialCount;
        model.meshCount = reader.meshCount;
        model.vertexStart = static_cast<uint32_t>(store.vertices.size());
        model.indexStart = static_cast<uint32_t>(store.indices.size());
        model.materialStart = static_cast<uint32_t>(store.materials.size());
        model.meshStart = static_cast<uint32_t>(store.meshes.size());
        model.batchStart = static_cast<uint32_t>(store.batches.size());
        model.staticCollidable = entry.staticCollidable;
        model.hasGameType = entry.hasGameType;

        store.vertices.insert(store.vertices.end(), reader.vertices.begin(), reader.vertices.end());
        store.indices.insert(store.indices.end(), reader.indices.begin(), reader.indices.end());
        store.materials.insert(store.materials.end(), reader.materials.begin(), reader.materials.end());
        store.batches.insert(store.batches.end(), reader.batches.begin(), reader.batches.end());
        store.meshes.insert(store.meshes.end(), reader.meshes.begin(), reader.meshes.end());

        const std::array<float, 3>& c0 = entry.bounds[0];
        const std::array<float, 3>& c6 = entry.bounds[6];
        UTIL::Collider box;
        for (int axis = 0; axis < 3; ++axis) {
            box.center[axis] = (c0[axis] + c6[axis]) / 2.0f;
            box.extents[axis] = std::abs(c0[axis] - c6[axis]) / 2.0f;
        }
        box.center[3] = 1.0f;
        box.extents[3] = 1.0f;
        box.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
        model.colliderIndex = static_cast<uint32_t>(store.colliders.size());
        store.colliders.push_back(box);

        uint32_t modelIndex = static_cast<uint32_t>(store.models.size());
        store.models.push_back(model);

        DRAW::LevelModelInstances instances;
        instances.modelIndex = modelIndex;
        instances.transformStart = static_cast<uint32_t>(store.transforms.size());
        instances.transformCount = static_cast<uint32_t>(entry.instanceTransforms.size());
        store.modelInstances.push_back(instances);
        store.transforms.insert(store.transforms.end(), entry.instanceTransforms.begin(),
                                entry.instanceTransforms.end());

        for (size_t i = 0; i < entry.instanceNames.size(); ++i) {
            DRAW::LevelObject object;
            object.name = Intern(store.internedStrings, entry.instanceNames[i].c_str());
            object.modelIndex = modelIndex;
            object.transformIndex = instances.transformStart + static_cast<uint32_t>(i);
            store.objects.push_back(object);
        }
    }

    log.WriteCategorized("MESSAGE", "Importing of .H2B File Data Complete.");
}
