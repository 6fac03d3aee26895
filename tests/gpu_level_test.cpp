// The GPU-level construction: mesh entities, the model table, colliders, the hand-over of the
// level's arrays, and mesh collections destroying what they own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UTIL.h"
#include "level/h2b_reader.h"
#include "level/level_systems.h"
#include "level_test_support.h"

using level_test::H2BFixture;
using level_test::TempFolder;

namespace {

// Returns an identity matrix with x, y and z in elements 12 to 14, the same layout the test
// compares against GPUInstance::transform and, through the colliders, GAME::Transform::matrix.
std::array<float, 16> Translation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// Builds a table entry whose bounds[0] is (-1,-2,-3) and bounds[6] is (1,2,3); the other corners
// keep their defaults. Instance i is placed at x = i + 1, so a second instance such as A.2 sits at
// Translation(2, 0, 0).
LevelFileModel Entry(std::vector<std::string> names, bool staticCollidable, bool hasGameType) {
    LevelFileModel model;
    model.bounds[0] = {-1, -2, -3};
    model.bounds[6] = {1, 2, 3};
    model.staticCollidable = staticCollidable;
    model.hasGameType = hasGameType;
    for (size_t i = 0; i < names.size(); ++i) {
        model.instanceNames.push_back(names[i]);
        model.instanceTransforms.push_back(Translation(static_cast<float>(i + 1), 0, 0));
    }
    return model;
}

// Each upload records what the buffer's update signal saw on the entity.
struct HandOver {
    // Static so that the handlers, connected as free functions with no instance, can record into
    // it; SetUp clears it because it outlives each test.
    static inline std::vector<std::string> events;
    // Runs on the vertex buffer's update signal and records how many vertices sit on the same
    // entity at that moment, or none, so a test can tell whether the array arrived before the
    // buffer was patched.
    static void Vertices(entt::registry& registry, entt::entity entity) {
        auto* vertices = registry.try_get<std::vector<H2B::VERTEX>>(entity);
        events.push_back("vertices " + (vertices ? std::to_string(vertices->size()) : std::string("none")));
    }
    // Does the same for the index array on the index buffer's update signal.
    static void Indices(entt::registry& registry, entt::entity entity) {
        auto* indices = registry.try_get<std::vector<unsigned int>>(entity);
        events.push_back("indices " + (indices ? std::to_string(indices->size()) : std::string("none")));
    }
};

class GpuLevel : public testing::Test {
protected:
    void SetUp() override {
        // From here on, emplacing a GPULevel runs UploadGPULevel; the two hand-over handlers are
        // connected before any upload so that they see its buffer updates.
        registry.on_construct<DRAW::GPULevel>().connect<&UploadGPULevel>();
        registry.on_update<DRAW::VulkanVertexBuffer>().connect<&HandOver::Vertices>();
        registry.on_update<DRAW::VulkanIndexBuffer>().connect<&HandOver::Indices>();
        // Removing or destroying a MeshCollection must also destroy its listed mesh entities, as
        // the last three tests check.
        ConnectMeshCollectionSystems(registry);
        // The upload registers models here, so it must exist before Upload runs.
        registry.ctx().emplace<UTIL::ModelManager>();
        HandOver::events.clear();
    }

    // Imports fixtures as the level load would and uploads them; returns the console.
    std::string Upload(const std::vector<std::pair<std::string, H2BFixture>>& files, const LevelFileModelTable& table) {
        // Fixtures are written to the temporary folder and imported through the table into a
        // CPULevel. Only then is the GPULevel emplaced on the same entity, because its
        // construction reads that level. Stdout is captured just around that emplace, so the
        // returned text holds only the upload's output.
        for (const auto& [name, fixture] : files) level_test::WriteBytes(folder / name, fixture.Bytes());
        app = registry.create();
        DRAW::CPULevel level;
        ImportH2BFiles(level.levelData, folder.path().string(), table, GW::SYSTEM::GLog{});
        registry.emplace<DRAW::CPULevel>(app, std::move(level));
        testing::internal::CaptureStdout();
        registry.emplace<DRAW::GPULevel>(app);
        return testing::internal::GetCapturedStdout();
    }

    // at() throws for a name the upload never registered, so ask only for names that are in the
    // table.
    std::vector<entt::entity> Meshes(const std::string& name) {
        return registry.ctx().get<UTIL::ModelManager>().models.at(name).meshEntities;
    }

    TempFolder folder;
    entt::registry registry;
    // Stays null until Upload creates the entity that carries both levels and the handed-over
    // arrays.
    entt::entity app = entt::null;
};

}  // namespace

TEST_F(GpuLevel, ObjectsBecomeMeshEntitiesModelEntriesAndColliders) {
    H2BFixture a = level_test::TriangleModel(2, "A");
    a.materials.resize(1);
    a.batches.resize(1);  // mesh 1 names material 1, beyond A's own but inside the level's
    H2BFixture b = level_test::TriangleModel(2, "B");
    b.meshes[1].materialIndex = 7;  // beyond every material of the level
    LevelFileModelTable table;
    // C's empty fixture gives a model with no meshes and, because it is not static-collidable, no
    // collider.
    table["A.h2b"] = Entry({"A.1", "A.2"}, true, false);
    table["B.h2b"] = Entry({"B"}, true, true);
    table["C.h2b"] = Entry({"C"}, false, false);
    std::string console = Upload({{"A.h2b", a}, {"B.h2b", b}, {"C.h2b", H2BFixture{}}}, table);

    EXPECT_EQ(console,
              "Added model 'A.1' to ModelManager with 2 meshes\n"
              "Added model 'A.2' to ModelManager with 2 meshes\n"
              "Added model 'B' to ModelManager with 2 meshes\n"
              "Added model 'C' to ModelManager with 0 meshes\n");

    // Creation order: game manager, then per object its meshes and its collider.
    auto managers = registry.view<GAME::GameManager>();
    ASSERT_EQ(managers.size(), 1u);
    entt::entity manager = *managers.begin();
    std::vector<entt::entity> a1 = Meshes("A.1"), a2 = Meshes("A.2"), bMeshes = Meshes("B");
    ASSERT_EQ(a1.size(), 2u);
    ASSERT_EQ(bMeshes.size(), 2u);
    EXPECT_TRUE(Meshes("C").empty());
    // to_entity drops the version, so consecutive indices show creation order: the manager first,
    // then A.1's two meshes.
    EXPECT_EQ(entt::to_entity(a1[0]), entt::to_entity(manager) + 1);
    EXPECT_EQ(entt::to_entity(a1[1]), entt::to_entity(a1[0]) + 1);
    EXPECT_EQ(entt::to_entity(a2[0]), entt::to_entity(a1[1]) + 2);  // A.1's collider in between

    const CPULevelData& store = registry.get<DRAW::CPULevel>(app).levelData;
    auto geometry = [&](entt::entity e) { return registry.get<DRAW::GeometryData>(e); };
    // Each two-mesh triangle fixture brings 6 vertices and 6 indices, 3 per mesh. A.1 and A.2
    // share A's single copy in the store, and B follows it: B's second mesh starts at index 6 + 3
    // and vertex 6, and both totals come to 12.
    EXPECT_EQ(geometry(a1[1]).indexStart, 3u);
    EXPECT_EQ(geometry(a1[1]).indexCount, 3u);
    EXPECT_EQ(geometry(a1[1]).vertexStart, 0);
    EXPECT_EQ(geometry(bMeshes[1]).indexStart, 6u + 3u);
    EXPECT_EQ(geometry(bMeshes[1]).vertexStart, 6);

    auto instance = [&](entt::entity e) -> const DRAW::GPUInstance& { return registry.get<DRAW::GPUInstance>(e); };
    EXPECT_EQ(instance(a2[0]).transform, Translation(2, 0, 0));
    // A material index is looked up in the level-wide array, so A's mesh 1 gets the store's
    // material 1 even though A has only one material of its own.
    EXPECT_EQ(0, std::memcmp(&instance(a1[0]).material, &store.materials[0].attributes, 80));
    EXPECT_EQ(0, std::memcmp(&instance(a1[1]).material, &store.materials[1].attributes, 80));
    // Material 7 exists nowhere in the level, so the upload gives B's mesh 1 the fallback
    // attributes checked below.
    H2B::ATTRIBUTES fallback = instance(bMeshes[1]).material;
    EXPECT_EQ(fallback.diffuse.x, 1.0f);
    EXPECT_EQ(fallback.diffuse.y, 0.0f);
    EXPECT_EQ(fallback.diffuse.z, 0.8f);
    EXPECT_EQ(fallback.specular.x, 0.3f);
    EXPECT_EQ(fallback.specularExponent, 32.0f);
    EXPECT_EQ(fallback.ambient.y, 0.1f);
    EXPECT_EQ(fallback.sharpness, 50.0f);
    EXPECT_EQ(fallback.dissolve, 0.0f);
    EXPECT_EQ(fallback.illuminationModel, 0u);

    // Models with a game type are hidden templates; the rest is drawn.
    EXPECT_TRUE(registry.all_of<DRAW::DoNotRender>(bMeshes[0]));
    EXPECT_TRUE(registry.all_of<DRAW::DoNotRender>(bMeshes[1]));
    EXPECT_FALSE(registry.all_of<DRAW::DoNotRender>(a1[0]));

    // From Entry's bounds (-1,-2,-3) and (1,2,3), the centre is their midpoint and the extents are
    // half their span, each with w = 1.
    const UTIL::ModelEntry& entry = registry.ctx().get<UTIL::ModelManager>().models.at("A.1");
    EXPECT_EQ(entry.collider.center, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(entry.collider.extents, (std::array<float, 4>{1, 2, 3, 1}));

    // Colliders: one per static-collidable object, sharing the object's own mesh entities.
    std::vector<entt::entity> colliders;
    // Inserting at the front reverses the view's order, so the list lines up with A.1, A.2 and B
    // as they are compared below.
    for (entt::entity e : registry.view<GAME::Collidable>()) colliders.insert(colliders.begin(), e);
    ASSERT_EQ(colliders.size(), 3u);
    const std::vector<entt::entity>* lists[] = {&a1, &a2, &bMeshes};
    for (size_t i = 0; i < colliders.size(); ++i) {
        entt::entity collider = colliders[i];
        EXPECT_EQ(registry.get<UTIL::MeshCollection>(collider).meshEntities, *lists[i]);
        // A collider draws nothing itself: it has no geometry, a zeroed material, and a transform
        // equal to its instance's.
        EXPECT_FALSE(registry.all_of<DRAW::GeometryData>(collider));
        H2B::ATTRIBUTES zero{};
        EXPECT_EQ(0, std::memcmp(&registry.get<DRAW::GPUInstance>(collider).material, &zero, 80));
        EXPECT_EQ(registry.get<GAME::Transform>(collider).matrix, registry.get<DRAW::GPUInstance>(collider).transform);
    }
    EXPECT_TRUE(registry.all_of<GAME::Obstacle>(colliders[0]));
    EXPECT_FALSE(registry.all_of<GAME::Obstacle>(colliders[2]));  // B has a game type

    // The arrays are handed over next to their buffers and each buffer is patched once.
    EXPECT_EQ(HandOver::events, (std::vector<std::string>{"vertices 12", "indices 12"}));
    EXPECT_TRUE(registry.all_of<DRAW::VulkanVertexBuffer>(app));
    EXPECT_TRUE(registry.all_of<DRAW::VulkanIndexBuffer>(app));
    // The app entity's index array holds the same 12 indices as the store.
    EXPECT_EQ(registry.get<std::vector<unsigned int>>(app), store.indices);
    EXPECT_EQ(store.indices.size(), 12u);  // the store keeps its arrays
}

// A zero normal and a normal with a NaN component both become (0,0,1), while (0,2,0) is scaled to
// (0,1,0); the same checks run on the store and on the handed-over array.
TEST_F(GpuLevel, NormalsAreNormalisedInTheStoreAndTheHandOver) {
    H2BFixture model = level_test::TriangleModel(1);
    model.vertices[0].normal = {0, 0, 0};
    model.vertices[1].normal = {0, 2, 0};
    model.vertices[2].normal = {std::nanf(""), 1, 0};
    LevelFileModelTable table;
    table["M.h2b"] = Entry({"M"}, false, false);
    Upload({{"M.h2b", model}}, table);

    const std::vector<H2B::VERTEX>& store = registry.get<DRAW::CPULevel>(app).levelData.vertices;
    const std::vector<H2B::VERTEX>& handed = registry.get<std::vector<H2B::VERTEX>>(app);
    for (const auto* vertices : {&store, &handed}) {
        ASSERT_EQ(vertices->size(), 3u);
        EXPECT_EQ((*vertices)[0].normal.z, 1.0f);
        EXPECT_EQ((*vertices)[0].normal.x, 0.0f);
        EXPECT_EQ((*vertices)[1].normal.y, 1.0f);
        EXPECT_EQ((*vertices)[2].normal.z, 1.0f);
        EXPECT_EQ((*vertices)[2].normal.y, 0.0f);
    }
}

TEST_F(GpuLevel, AnEmptyLevelStillGetsItsManagerAndEmptyArrays) {
    // With no files and an empty table there is no console output and no model, yet one game
    // manager is created and both arrays are handed over with 0 elements.
    std::string console = Upload({}, {});
    EXPECT_EQ(console, "");
    EXPECT_EQ(registry.view<GAME::GameManager>().size(), 1u);
    EXPECT_TRUE(registry.ctx().get<UTIL::ModelManager>().models.empty());
    EXPECT_EQ(HandOver::events, (std::vector<std::string>{"vertices 0", "indices 0"}));
}

// Each of the two instances named Twin gets its own mesh entity, but the entry keeps only the
// second one's, which sits at x = 2.
TEST_F(GpuLevel, ALaterObjectOfTheSameNameTakesTheEntry) {
    LevelFileModelTable table;
    table["Twin.h2b"] = Entry({"Twin", "Twin"}, false, false);
    Upload({{"Twin.h2b", level_test::TriangleModel(1)}}, table);
    EXPECT_EQ(registry.view<DRAW::GeometryData>().size(), 2u);
    std::vector<entt::entity> meshes = Meshes("Twin");
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(registry.get<DRAW::GPUInstance>(meshes[0]).transform, Translation(2, 0, 0));
}

// Dropping the MeshCollection from the collider destroys the Wall's two mesh entities, while the
// collider entity itself remains.
TEST_F(GpuLevel, RemovingAColliderCollectionDestroysTheObjectsMeshes) {
    LevelFileModelTable table;
    table["Wall.h2b"] = Entry({"Wall"}, true, false);
    Upload({{"Wall.h2b", level_test::TriangleModel(2)}}, table);
    std::vector<entt::entity> meshes = Meshes("Wall");
    entt::entity collider = *registry.view<GAME::Obstacle>().begin();
    registry.remove<UTIL::MeshCollection>(collider);
    EXPECT_FALSE(registry.valid(meshes[0]));
    EXPECT_FALSE(registry.valid(meshes[1]));
    EXPECT_TRUE(registry.valid(collider));
}

// The owner's list holds a stale handle to gone and a live handle to owned, and kept appears in no
// list. Destroying the owner must destroy owned only, and not the entity that took gone's index
// under a newer version.
TEST(MeshCollection, DestroyingTheOwnerDestroysOnlyLiveMeshes) {
    entt::registry registry;
    ConnectMeshCollectionSystems(registry);
    ConnectMeshCollectionSystems(registry);  // a second run must not destroy twice
    entt::entity gone = registry.create();
    entt::entity kept = registry.create();
    entt::entity owned = registry.create();
    registry.emplace<DRAW::GeometryData>(owned);
    entt::entity owner = registry.create();
    registry.emplace<UTIL::MeshCollection>(owner, UTIL::MeshCollection{{gone, owned}, {}});
    registry.destroy(gone);
    entt::entity reused = registry.create();  // same index as gone, newer version

    registry.destroy(owner);
    EXPECT_FALSE(registry.valid(owned));
    EXPECT_TRUE(registry.valid(reused));
    EXPECT_TRUE(registry.valid(kept));
}

// Clearing the registry destroys each owner and, with it, the mesh its collection lists, so no
// mesh and no GPUInstance is left.
TEST(MeshCollection, ClearingTheRegistryDestroysEveryCollectionsMeshes) {
    entt::registry registry;
    ConnectMeshCollectionSystems(registry);
    std::vector<entt::entity> meshes;
    for (int i = 0; i < 3; ++i) {
        entt::entity owner = registry.create();
        entt::entity mesh = registry.create();
        registry.emplace<DRAW::GPUInstance>(mesh);
        registry.emplace<UTIL::MeshCollection>(owner, UTIL::MeshCollection{{mesh}, {}});
        meshes.push_back(mesh);
    }
    registry.clear();
    for (entt::entity mesh : meshes) EXPECT_FALSE(registry.valid(mesh));
    EXPECT_TRUE(registry.storage<DRAW::GPUInstance>().empty());
}
