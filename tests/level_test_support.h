#pragma once
// Helpers of the level tests: H2B files written byte by byte, private temporary folders, and a
// working-folder switch for code that writes "CPULevelLog.txt" where it runs.

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "components/H2B.h"
#include "support/temp_folder.h"

namespace level_test {

// The pieces of one H2B file. The counts default to the lengths of the arrays; set the
// override fields to write a header that lies.
struct H2BFixture {
    struct Material {
        H2B::ATTRIBUTES attributes;
        std::array<std::string, 10> names;
    };
    struct Mesh {
        std::string name;
        uint32_t indexCount = 0;
        uint32_t indexOffset = 0;
        uint32_t materialIndex = 0;
    };

    std::array<uint8_t, 4> version{'0', '1', '9', 'd'};
    std::vector<H2B::VERTEX> vertices;
    std::vector<uint32_t> indices;
    std::vector<Material> materials;
    std::vector<H2B::BATCH> batches;  // written as materialCount batches, zero-filled if short
    std::vector<Mesh> meshes;
    int64_t vertexCountOverride = -1;
    int64_t indexCountOverride = -1;
    int64_t materialCountOverride = -1;
    int64_t meshCountOverride = -1;

    // Byte offsets where each section (and each material and mesh) ends, filled by Bytes().
    mutable std::vector<size_t> boundaries;

    std::vector<char> Bytes() const {
        std::vector<char> out;
        boundaries.clear();
        auto put = [&out](const void* data, size_t size) {
            const char* bytes = static_cast<const char*>(data);
            out.insert(out.end(), bytes, bytes + size);
        };
        auto putU32 = [&](uint32_t value) { put(&value, 4); };
        auto putString = [&](const std::string& text) { put(text.c_str(), text.size() + 1); };
        auto count = [](int64_t override, size_t actual) {
            return static_cast<uint32_t>(override >= 0 ? override : static_cast<int64_t>(actual));
        };
        put(version.data(), 4);
        boundaries.push_back(out.size());
        putU32(count(vertexCountOverride, vertices.size()));
        putU32(count(indexCountOverride, indices.size()));
        putU32(count(materialCountOverride, materials.size()));
        putU32(count(meshCountOverride, meshes.size()));
        boundaries.push_back(out.size());
        put(vertices.data(), vertices.size() * sizeof(H2B::VERTEX));
        boundaries.push_back(out.size());
        put(indices.data(), indices.size() * 4);
        boundaries.push_back(out.size());
        for (const Material& material : materials) {
            put(&material.attributes, sizeof material.attributes);
            for (const std::string& name : material.names) putString(name);
            boundaries.push_back(out.size());
        }
        for (size_t i = 0; i < materials.size(); ++i) {
            H2B::BATCH batch = i < batches.size() ? batches[i] : H2B::BATCH{};
            put(&batch, sizeof batch);
        }
        boundaries.push_back(out.size());
        for (const Mesh& mesh : meshes) {
            putString(mesh.name);
            putU32(mesh.indexCount);
            putU32(mesh.indexOffset);
            putU32(mesh.materialIndex);
            boundaries.push_back(out.size());
        }
        return out;
    }
};

inline H2B::VERTEX MakeVertex(float x, float y, float z) {
    H2B::VERTEX vertex;
    vertex.position = {x, y, z};
    vertex.normal = {0, 1, 0};
    return vertex;
}

inline H2B::ATTRIBUTES MakeAttributes(float red, float green, float blue) {
    H2B::ATTRIBUTES attributes;
    attributes.diffuse = {red, green, blue};
    attributes.dissolve = 1.0f;
    attributes.specularExponent = 16.0f;
    attributes.illuminationModel = 2;
    return attributes;
}

// A small valid model: one triangle per mesh, one material per mesh.
inline H2BFixture TriangleModel(int meshCount, const std::string& meshPrefix = "Mesh") {
    H2BFixture fixture;
    for (int m = 0; m < meshCount; ++m) {
        float x = static_cast<float>(m);
        uint32_t first = static_cast<uint32_t>(fixture.vertices.size());
        fixture.vertices.push_back(MakeVertex(x, 0, 0));
        fixture.vertices.push_back(MakeVertex(x, 0, 1));
        fixture.vertices.push_back(MakeVertex(x + 1, 0, 0));
        uint32_t offset = static_cast<uint32_t>(fixture.indices.size());
        fixture.indices.insert(fixture.indices.end(), {first, first + 1, first + 2});
        H2BFixture::Material material;
        material.attributes = MakeAttributes(0.1f * (m + 1), 0.5f, 0.25f);
        material.names[0] = "material" + std::to_string(m);
        fixture.materials.push_back(material);
        fixture.batches.push_back({3, offset});
        fixture.meshes.push_back({meshPrefix + std::to_string(m), 3, offset, static_cast<uint32_t>(m)});
    }
    return fixture;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of its own for one test, removed when the test ends; `folder / "name"` gives the
// path of a file in it as text.
class TempFolder : public testsupport::TempFolder {
public:
    std::string operator/(const std::string& name) const { return (path() / name).string(); }
};

// Runs the rest of a scope inside another working folder.
using WorkingFolder = testsupport::WorkingFolderScope;

// Checks the kit's prefix of one log line, "[Www Mmm dd hh:mm:ss yyyy] ThreadID[n]\t", and
// gives what follows it; false when the prefix is malformed.
inline bool StripLogPrefix(const std::string& line, std::string& rest) {
    static const std::string kWeekdays = "SunMonTueWedThuFriSat";
    static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    auto digit = [&](size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
    auto at = [&](size_t i, char c) { return i < line.size() && line[i] == c; };
    if (line.size() < 26 || !at(0, '[') || !at(25, ']')) return false;
    std::string weekday = line.substr(1, 3), month = line.substr(5, 3);
    if (kWeekdays.find(weekday) % 3 != 0 || kWeekdays.find(weekday) == std::string::npos) return false;
    if (kMonths.find(month) % 3 != 0 || kMonths.find(month) == std::string::npos) return false;
    if (!at(4, ' ') || !at(8, ' ') || !(at(9, ' ') || digit(9)) || !digit(10) || !at(11, ' ')) return false;
    for (size_t i : {12, 13, 15, 16, 18, 19, 21, 22, 23, 24}) {
        if (!digit(i)) return false;
    }
    if (!at(14, ':') || !at(17, ':') || !at(20, ' ')) return false;
    const std::string thread = " ThreadID[";
    if (line.compare(26, thread.size(), thread) != 0) return false;
    size_t i = 26 + thread.size();
    size_t digits = i;
    while (digit(i)) ++i;
    if (i == digits || !at(i, ']') || !at(i + 1, '\t')) return false;
    rest = line.substr(i + 2);
    return true;
}

// The lines of a log text split at lineEnd, each checked for the kit's prefix and stripped of
// it; a malformed line is kept whole behind "BAD PREFIX: ".
inline std::vector<std::string> LogTexts(const std::string& text, const std::string& lineEnd) {
    std::vector<std::string> texts;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(lineEnd, start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start), rest;
        texts.push_back(StripLogPrefix(line, rest) ? rest : "BAD PREFIX: " + line);
        start = end + lineEnd.size();
    }
    return texts;
}

}  // namespace level_test
