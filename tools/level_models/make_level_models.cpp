// Writes the level's models as H2B files: the packet half, the virus, the player (a full-size
// mascot and a cell-sized display copy) and the scenery of the board.
//
//   make_level_models <output folder>
//
// Every shape is built in model space, in the world's left-handed axes (+x right, +y towards the
// camera, which looks straight down, +z up the screen). The pipeline keeps triangles that appear
// clockwise on screen, which in these axes means cross(b - a, c - a) points out of the surface;
// every triangle is checked against the outward direction of its face when it is added.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Normalized(Vec3 a) {
    float length = Length(a);
    return length > 0 ? a * (1.0f / length) : Vec3{0, 1, 0};
}

// The 36-byte vertex and the 80-byte material block of the file.
struct Vertex {
    Vec3 position, uvw, normal;
};

struct Material {
    Vec3 diffuse;
    float dissolve = 1.0f;
    Vec3 specular{0.4f, 0.4f, 0.4f};
    float specularExponent = 32.0f;
    Vec3 ambient{0.1f, 0.1f, 0.1f};
    float sharpness = 60.0f;
    Vec3 transmissionFilter{1, 1, 1};
    float opticalDensity = 1.0f;
    Vec3 emissive;
    uint32_t illuminationModel = 2;
};
static_assert(sizeof(Vertex) == 36 && sizeof(Material) == 80, "H2B record sizes");

// One mesh: its own vertices and triangles and one material.
struct Mesh {
    std::string name;
    Material material;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;

    uint32_t AddVertex(Vec3 position, Vec3 uv = {}) {
        vertices.push_back({position, uv, {}});
        return static_cast<uint32_t>(vertices.size() - 1);
    }

    // Adds a triangle that faces along outward, reordering it when needed; degenerate
    // triangles are dropped.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
        Vec3 pa = vertices[a].position, pb = vertices[b].position, pc = vertices[c].position;
        Vec3 normal = Cross(pb - pa, pc - pa);
        if (Length(normal) < 1e-9f) return;
        if (Dot(normal, outward) < 0) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
};

Mesh NewMesh(const char* name, const Material& material) {
    Mesh mesh;
    mesh.name = name;
    mesh.material = material;
    return mesh;
}

// An axis-aligned box with flat faces.
void AddBox(Mesh& mesh, Vec3 center, Vec3 half) {
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            Vec3 normal = axes[axis] * side;
            Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            float hn = axis == 0 ? half.x : axis == 1 ? half.y : half.z;
            float hu = axis == 0 ? half.y : axis == 1 ? half.z : half.x;
            float hv = axis == 0 ? half.z : axis == 1 ? half.x : half.y;
            Vec3 faceCenter = center + normal * hn;
            uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& corner : corners) {
                Vec3 position = faceCenter + u * (hu * corner[0]) + v * (hv * corner[1]);
                mesh.vertices.push_back({position, {(corner[0] + 1) / 2, (corner[1] + 1) / 2, 0}, normal});
            }
            mesh.AddTriangle(first, first + 1, first + 2, normal);
            mesh.AddTriangle(first, first + 2, first + 3, normal);
        }
    }
}

float SignedPower(float value, float exponent) { return std::copysign(std::pow(std::fabs(value), exponent), value); }

// A closed surface over latitude (from +y down to -y) and longitude, star-shaped around its
// centre. radius(direction) gives the surface point for a unit direction.
template <typename RadiusFunction>
void AddStarSurface(Mesh& mesh, Vec3 center, int rings, int segments, RadiusFunction surfacePoint) {
    const float pi = 3.14159265358979f;
    uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    for (int ring = 0; ring <= rings; ++ring) {
        float theta = pi * ring / rings;
        for (int segment = 0; segment <= segments; ++segment) {
            float phi = 2 * pi * segment / segments;
            Vec3 direction{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            mesh.AddVertex(center + surfacePoint(direction),
                           {static_cast<float>(segment) / segments, static_cast<float>(ring) / rings, 0});
        }
    }
    auto at = [&](int ring, int segment) { return first + ring * (segments + 1) + segment; };
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            uint32_t a = at(ring, segment), b = at(ring, segment + 1);
            uint32_t c = at(ring + 1, segment), d = at(ring + 1, segment + 1);
            Vec3 middle = (mesh.vertices[a].position + mesh.vertices[d].position) * 0.5f;
            Vec3 outward = middle - center;
            mesh.AddTriangle(a, b, c, outward);
            mesh.AddTriangle(b, d, c, outward);
        }
    }
}

// A rounded box: exponents below 1 flatten the sphere's sides towards a box.
void AddRoundedBox(Mesh& mesh, Vec3 center, Vec3 radii, float roundness, int rings = 16, int segments = 32) {
    AddStarSurface(mesh, center, rings, segments, [&](Vec3 d) {
        return Vec3{radii.x * SignedPower(d.x, roundness), radii.y * SignedPower(d.y, roundness),
                    radii.z * SignedPower(d.z, roundness)};
    });
}

// Curved surfaces leave their normals to this step (boxes set flat ones): the area-weighted
// average of the faces around each vertex. Seams of the latitude grid (the first and last
// longitude, the poles) are averaged by position so the surface shows no crease.
void ComputeSmoothNormals(Mesh& mesh) {
    auto isCurved = [&](size_t i) { return Length(mesh.vertices[i].normal) == 0.0f; };
    std::vector<Vec3> sums(mesh.vertices.size());
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        Vec3 face = Cross(mesh.vertices[b].position - mesh.vertices[a].position,
                          mesh.vertices[c].position - mesh.vertices[a].position);
        for (uint32_t v : {a, b, c}) sums[v] = sums[v] + face;
    }
    std::vector<Vec3> normals(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        if (!isCurved(i)) continue;
        Vec3 total;
        for (size_t j = 0; j < mesh.vertices.size(); ++j) {
            bool together = Length(mesh.vertices[i].position - mesh.vertices[j].position) < 1e-5f;
            if (together && isCurved(j)) total = total + sums[j];
        }
        normals[i] = Normalized(total);
    }
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        if (isCurved(i)) mesh.vertices[i].normal = normals[i];
    }
}

Material MakeMaterial(Vec3 diffuse, Vec3 specular, float exponent, Vec3 emissive = {}) {
    Material material;
    material.diffuse = diffuse;
    material.specular = specular;
    material.specularExponent = exponent;
    material.ambient = diffuse * 0.15f;
    material.emissive = emissive;
    return material;
}

// ---- The models ----
// Sizes are in cell units (a cell is 2.0 wide) for the pieces; the game draws pieces with a
// translation row whose fourth element is 1.55, so they appear 1/1.55 of these sizes, which keeps
// a gap between neighbouring cells.
// A piece is about 20 pixels across in a 1280 x 720 window and a full board draws 128 of them:
// their meshes stay coarse (under four hundred triangles each, the visible ones about a pixel),
// since the software rasteriser pays for every triangle, however small, and finer ones would
// not show: the lobes and the rounded corners keep their outline at this size.

std::vector<Mesh> MakeDataPacket() {
    Mesh half = NewMesh("DataPacket", MakeMaterial({0.85f, 0.85f, 0.9f}, {0.6f, 0.6f, 0.6f}, 64));
    AddRoundedBox(half, {0, 0, 0}, {0.9f, 0.5f, 0.9f}, 0.35f, 6, 16);
    return {half};
}

std::vector<Mesh> MakeVirus() {
    Mesh body = NewMesh("Virus", MakeMaterial({0.8f, 0.8f, 0.8f}, {0.5f, 0.5f, 0.5f}, 64));
    // A lumpy ball: eight lobes around its rim (three segments each) and softer ones above and below.
    AddStarSurface(body, {0, 0, 0}, 8, 24, [](Vec3 d) {
        float phi = std::atan2(d.z, d.x);
        float rim = std::sqrt(d.x * d.x + d.z * d.z);
        float lobes = std::pow(std::cos(4 * phi), 2.0f) * rim * rim;
        float radius = 0.72f + 0.14f * lobes;
        return Vec3{d.x * radius, d.y * radius * 0.8f, d.z * radius};
    });
    return {body};
}

// The player's face, built lying in the picture plane so the camera above sees it head on.
// scale 1 is the full-size mascot beside the board.
std::vector<Mesh> MakePlayer(float scale) {
    auto s = [scale](Vec3 v) { return v * scale; };
    Mesh head = NewMesh("Head", MakeMaterial({0.25f, 0.55f, 0.85f}, {0.5f, 0.5f, 0.5f}, 48));
    AddRoundedBox(head, {0, 0, 0}, s({3.0f, 1.2f, 3.0f}), 0.45f);

    Mesh mask = NewMesh("Mask", MakeMaterial({0.08f, 0.08f, 0.12f}, {0.9f, 0.9f, 0.9f}, 96));
    AddRoundedBox(mask, s({0, 1.15f, 0.75f}), s({2.5f, 0.3f, 0.75f}), 0.3f);

    Mesh eyes = NewMesh("Eyes", MakeMaterial({0.2f, 0.95f, 0.9f}, {0.3f, 0.3f, 0.3f}, 16, {0.1f, 0.6f, 0.55f}));
    AddBox(eyes, s({-1.1f, 1.5f, 0.75f}), s({0.55f, 0.1f, 0.3f}));
    AddBox(eyes, s({1.1f, 1.5f, 0.75f}), s({0.55f, 0.1f, 0.3f}));

    Mesh mouth = NewMesh("Mouth", MakeMaterial({0.9f, 0.9f, 0.95f}, {0.2f, 0.2f, 0.2f}, 8));
    AddBox(mouth, s({0, 1.15f, -1.45f}), s({1.3f, 0.15f, 0.22f}));

    Mesh antenna = NewMesh("Antenna", MakeMaterial({0.95f, 0.45f, 0.15f}, {0.6f, 0.6f, 0.6f}, 64));
    AddBox(antenna, s({0, 0, 3.35f}), s({0.12f, 0.12f, 0.45f}));
    AddStarSurface(antenna, s({0, 0, 4.05f}), 10, 20, [scale](Vec3 d) { return d * (0.35f * scale); });
    return {head, mask, eyes, mouth, antenna};
}

// Scenery in world units: a unit box the level stretches into the four frame bars, the floor
// under the whole scene and the dark panel behind the cells.
std::vector<Mesh> MakeBoardFrame() {
    Mesh bar = NewMesh("BoardFrame", MakeMaterial({0.35f, 0.75f, 0.8f}, {0.8f, 0.8f, 0.8f}, 80, {0.02f, 0.08f, 0.1f}));
    AddBox(bar, {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    return {bar};
}

std::vector<Mesh> MakeFloor() {
    Mesh floor = NewMesh("Floor", MakeMaterial({0.16f, 0.18f, 0.25f}, {0.1f, 0.1f, 0.1f}, 8));
    AddBox(floor, {0, 0, 0}, {60.0f, 0.5f, 40.0f});
    return {floor};
}

std::vector<Mesh> MakeBackdrop() {
    Mesh panel = NewMesh("Backdrop", MakeMaterial({0.05f, 0.06f, 0.1f}, {0.2f, 0.2f, 0.3f}, 16));
    AddBox(panel, {0, 0, 0}, {5.35f, 0.1f, 11.05f});
    return {panel};
}

// ---- The file ----

bool WriteH2B(const std::string& path, std::vector<Mesh> meshes) {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    struct MeshRange {
        uint32_t indexCount, indexOffset, materialIndex;
    };
    std::vector<MeshRange> ranges;
    for (Mesh& mesh : meshes) {
        ComputeSmoothNormals(mesh);
        uint32_t base = static_cast<uint32_t>(vertices.size());
        ranges.push_back({static_cast<uint32_t>(mesh.indices.size()), static_cast<uint32_t>(indices.size()),
                          static_cast<uint32_t>(ranges.size())});
        vertices.insert(vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
        // Indices count from the model's first vertex.
        for (uint32_t index : mesh.indices) indices.push_back(base + index);
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_level_models: cannot write %s\n", path.c_str());
        return false;
    }
    auto write = [file](const void* data, size_t size) { std::fwrite(data, 1, size, file); };
    auto writeU32 = [&](uint32_t value) { write(&value, 4); };
    auto writeString = [&](const std::string& text) { write(text.c_str(), text.size() + 1); };

    const char version[4] = {'0', '1', '9', 'd'};
    write(version, 4);
    writeU32(static_cast<uint32_t>(vertices.size()));
    writeU32(static_cast<uint32_t>(indices.size()));
    writeU32(static_cast<uint32_t>(meshes.size()));  // one material per mesh
    writeU32(static_cast<uint32_t>(meshes.size()));
    write(vertices.data(), vertices.size() * sizeof(Vertex));
    write(indices.data(), indices.size() * sizeof(uint32_t));
    for (const Mesh& mesh : meshes) {
        write(&mesh.material, sizeof(Material));
        for (int i = 0; i < 10; ++i) writeString("");  // no texture maps
    }
    for (const MeshRange& range : ranges) {
        writeU32(range.indexCount);
        writeU32(range.indexOffset);
    }
    for (size_t i = 0; i < meshes.size(); ++i) {
        writeString(meshes[i].name);
        writeU32(ranges[i].indexCount);
        writeU32(ranges[i].indexOffset);
        writeU32(ranges[i].materialIndex);
    }
    bool ok = std::ferror(file) == 0;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_level_models <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    struct Model {
        const char* name;
        std::vector<Mesh> meshes;
    };
    // The display copy fits one cell, so viruses can fall back on it.
    const Model models[] = {
        {"DataPacket", MakeDataPacket()},  {"Virus", MakeVirus()},           {"PlayerModelDisplay", MakePlayer(0.28f)},
        {"PlayerModel", MakePlayer(1.0f)}, {"BoardFrame", MakeBoardFrame()}, {"Floor", MakeFloor()},
        {"Backdrop", MakeBackdrop()},
    };
    for (const Model& model : models) {
        if (!WriteH2B(folder + "/" + model.name + ".h2b", model.meshes)) return 1;
    }
    return 0;
}
