/*
 * Merges every model's H2B file into the single level store. Each file is parsed into one reused
 * reader, its strings are moved into the store's own set, and its arrays are appended to the
 * store's shared arrays. The model record keeps the offsets where its data starts, and the
 * GPU-level upload adds these to each mesh's own offsets. Each model also gets one collider from
 * its level-file box, and each named instance becomes a level object that points at its model and
 * its transform.
 */
#include "level/h2b_reader.h"

#include <cmath>

namespace {

// Set nodes never move, so the returned pointer stays valid as more strings are added; a null name
// stays null.
const char* Intern(std::set<std::string>& strings, const char* text) {
    return text == nullptr ? nullptr : strings.emplace(text).first->c_str();
}

}  // namespace

void ImportH2BFiles(CPULevelData& store, const std::string& modelPath, const LevelFileModelTable& table,
                    GW::SYSTEM::GLog log) {
    log.WriteCategorized("MESSAGE", "Begin Importing .H2B File Data.");
    H2BReader reader;

    for (const auto& [key, entry] : table) {
        std::string path = modelPath + "/" + key;
        if (!ParseH2BFile(reader, path)) {
            log.WriteCategorized("ERROR", ("H2B Not Found: " + path).c_str());
            log.WriteCategorized("WARNING", "Loading will continue but model(s) are missing.");
            // A missing or refused file adds no model and no objects, so none of that key's
            // instances appear in the level.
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
        // The starts are read before the appends below, so they point at this model's first
        // element; the first model imported starts at 0 in every array.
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
            // Corners 0 and 6 are taken as opposite corners: x values of -1 and 3 give a center of
            // 1 and an extent of 2.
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

        // The level-file parser pushes names and transforms in pairs, so name i matches transform
        // transformStart + i.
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
