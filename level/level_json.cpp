/*
 * Turns the level file's JSON text into a table of models keyed by H2B file name. ParseLevelJson
 * parses without exceptions and walks the entities array. Each entity needs a string name, a
 * matrix of at least 16 numbers and a boolean is_mesh; mesh entities also need eight bounds
 * corners of at least three numbers each. The helpers read numbers leniently, and a single
 * malformed entity fails the whole parse.
 */
#include "level/level_json.h"

#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Where the level file expects a number, booleans count as 1 and 0.
bool ReadNumber(const json& value, float& out) {
    if (value.is_boolean()) {
        out = value.get<bool>() ? 1.0f : 0.0f;
        return true;
    }
    if (!value.is_number()) return false;
    // Integers and floats alike go through double and are narrowed to float.
    out = static_cast<float>(value.get<double>());
    return true;
}

bool ReadMatrix(const json& entity, std::array<float, 16>& matrix) {
    auto found = entity.find("matrix");
    // Arrays longer than 16 are accepted, and only their first 16 entries are read.
    if (found == entity.end() || !found->is_array() || found->size() < 16) return false;
    for (size_t i = 0; i < 16; ++i) {
        if (!ReadNumber((*found)[i], matrix[i])) return false;
    }
    return true;
}

bool ReadBounds(const json& entity, std::array<std::array<float, 3>, 8>& bounds) {
    auto found = entity.find("bounds");
    // Corners beyond the eighth, and axes beyond the third, are ignored.
    if (found == entity.end() || !found->is_array() || found->size() < 8) return false;
    for (size_t corner = 0; corner < 8; ++corner) {
        const json& point = (*found)[corner];
        if (!point.is_array() || point.size() < 3) return false;
        for (size_t axis = 0; axis < 3; ++axis) {
            if (!ReadNumber(point[axis], bounds[corner][axis])) return false;
        }
    }
    return true;
}

std::string FormatBoundary(const std::array<std::array<float, 3>, 8>& bounds) {
    char line[512];
    // Corners 0 and 6 are printed as the low and high ends of each axis, the same pair the
    // importer builds the collider from.
    std::snprintf(line, sizeof line, "Boundary: Left %f Right %f Bottom %f Top %f Near %f Far %f", bounds[0][0],
                  bounds[6][0], bounds[0][1], bounds[6][1], bounds[0][2], bounds[6][2]);
    return line;
}

}  // namespace

std::string MakeH2BKey(const std::string& entityName) {
    // Only the last dot is cut: "Rock.001" gives "Rock.h2b", "a.b.c" gives "a.b.h2b", and a name
    // with no dot simply gains the suffix.
    size_t lastDot = entityName.rfind('.');
    return (lastDot == std::string::npos ? entityName : entityName.substr(0, lastDot)) + ".h2b";
}

bool ParseLevelJson(const std::vector<char>& bytes, LevelFileModelTable& table, GW::SYSTEM::GLog log) {
    const char* begin = bytes.data();
    const void* zero = bytes.empty() ? nullptr : std::memchr(begin, 0, bytes.size());
    const char* end = zero != nullptr ? static_cast<const char*>(zero) : begin + bytes.size();
    // The fourth argument turns off exceptions, so malformed text yields a discarded value instead
    // of throwing.
    json root = json::parse(begin, end, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return false;

    auto entities = root.find("entities");
    // A file without entities still counts as a success and adds nothing.
    if (entities != root.end()) {
        // A non-array here would otherwise be walked as an object's values.
        if (!entities->is_array()) return false;
        for (const json& entity : *entities) {
            // Any failure returns with the entries added so far still in table; table is also not
            // cleared on entry.
            if (!entity.is_object()) return false;

            auto name = entity.find("name");
            if (name == entity.end() || !name->is_string()) return false;
            std::string fullName = name->get<std::string>();
            std::string key = MakeH2BKey(fullName);
            log.WriteCategorized("MESSAGE", key.c_str());

            std::array<float, 16> matrix{};
            if (!ReadMatrix(entity, matrix)) return false;

            auto isMesh = entity.find("is_mesh");
            if (isMesh == entity.end() || !isMesh->is_boolean()) return false;
            // Entities that are not meshes must still pass the name and matrix checks before they
            // are skipped.
            if (!isMesh->get<bool>()) continue;

            std::array<std::array<float, 3>, 8> bounds{};
            if (!ReadBounds(entity, bounds)) return false;
            log.WriteCategorized("INFO", FormatBoundary(bounds).c_str());

            bool staticCollidable = false;
            auto collidable = entity.find("staticCollidable");
            if (collidable != entity.end()) {
                if (!collidable->is_boolean()) return false;
                staticCollidable = collidable->get<bool>();
            }
            bool hasGameType = false;
            auto gameType = entity.find("gameType");
            if (gameType != entity.end()) {
                if (!gameType->is_string()) return false;
                // Only the exact string "none" counts as no game type; any other string sets the
                // flag.
                hasGameType = gameType->get<std::string>() != "none";
            }

            // The first instance of a key decides the model's box and flags.
            auto [entry, inserted] = table.try_emplace(key);
            if (inserted) {
                entry->second.bounds = bounds;
                entry->second.staticCollidable = staticCollidable;
                entry->second.hasGameType = hasGameType;
            }
            entry->second.instanceNames.push_back(fullName);
            entry->second.instanceTransforms.push_back(matrix);
        }
    }

    return true;
}
