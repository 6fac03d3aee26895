// Clearing the registry: storages from the newest to the oldest, each element with its
// destruction signal, then every entity; destruction handlers may destroy more as it goes.
#include <gtest/gtest.h>

#include <entt/entt.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A, B and C differ only by type, so each gets its own storage; the tests store the Lettered
// subclasses, not these.
struct A {
    int id;
};
struct B {
    int id;
};
struct C {
    int id;
};

// Shared by every test in this file, so each test that reads it clears it first; an entry is a
// letter and an id, e.g. "C1" for the C component with id 1.
std::vector<std::string> journal;

template <typename Type>
void Record(entt::registry& registry, entt::entity entity) {
    // Reads the component inside its destruction signal, so it relies on the component still being
    // in place then; Type must supply a static letter, which only the Lettered types do.
    journal.push_back(std::string(1, Type::letter) + std::to_string(registry.get<Type>(entity).id));
}

struct LetteredA : A {
    static constexpr char letter = 'A';
};
struct LetteredB : B {
    static constexpr char letter = 'B';
};
struct LetteredC : C {
    static constexpr char letter = 'C';
};

TEST(EnttClear, EmptiesStoragesNewestFirstThenDestroysEveryEntity) {
    journal.clear();
    entt::registry registry;
    // Connecting creates the storages: A, then B, then C.
    registry.on_destroy<LetteredA>().connect<&Record<LetteredA>>();
    registry.on_destroy<LetteredB>().connect<&Record<LetteredB>>();
    registry.on_destroy<LetteredC>().connect<&Record<LetteredC>>();
    const entt::entity e0 = registry.create();
    const entt::entity e1 = registry.create();
    const entt::entity e2 = registry.create();
    // e0 carries all three components, e1 only A and C, e2 only B.
    registry.emplace<LetteredA>(e0, LetteredA{{0}});
    registry.emplace<LetteredB>(e0, LetteredB{{0}});
    registry.emplace<LetteredC>(e0, LetteredC{{0}});
    registry.emplace<LetteredA>(e1, LetteredA{{1}});
    registry.emplace<LetteredC>(e1, LetteredC{{1}});
    registry.emplace<LetteredB>(e2, LetteredB{{2}});

    registry.clear();
    // Traced: C is newest and its storage holds e0 then e1, emptied from the back, giving C1, C0;
    // B holds e0 then e2, giving B2, B0; A goes last, giving A1, A0.
    EXPECT_EQ(journal, (std::vector<std::string>{"C1", "C0", "B2", "B0", "A1", "A0"}));
    for (entt::entity e : {e0, e1, e2}) EXPECT_FALSE(registry.valid(e));
    // Every slot was freed, the oldest last, so the oldest is the first one reused.
    EXPECT_EQ(entt::to_integral(registry.create()), 0x00100000u);
    // 0x00100001 is index 1 with version 1; the three freed slots come back in the order 0, 1, 2,
    // each one version up.
    EXPECT_EQ(entt::to_integral(registry.create()), 0x00100001u);
    EXPECT_EQ(entt::to_integral(registry.create()), 0x00100002u);
    // With the freed slots used up, the next entity takes the fresh index 3 at version 0.
    EXPECT_EQ(entt::to_integral(registry.create()), 3u);
}

TEST(EnttClear, ClearOfOneTypeLeavesEverythingElse) {
    journal.clear();
    entt::registry registry;
    registry.on_destroy<LetteredA>().connect<&Record<LetteredA>>();
    const entt::entity e0 = registry.create();
    const entt::entity e1 = registry.create();
    registry.emplace<LetteredA>(e0, LetteredA{{0}});
    registry.emplace<LetteredA>(e1, LetteredA{{1}});
    registry.emplace<LetteredB>(e1, LetteredB{{1}});
    // Only A's storage empties, again from its last element; e0 loses its only component but stays
    // valid.
    registry.clear<LetteredA>();
    EXPECT_EQ(journal, (std::vector<std::string>{"A1", "A0"}));
    EXPECT_TRUE(registry.valid(e0));
    EXPECT_TRUE(registry.all_of<LetteredB>(e1));
}

// A parent that owns child entities destroys them when it goes, as mesh collections do.
struct Children {
    // Entities this parent destroys when it is itself destroyed; a child may be another parent.
    std::vector<entt::entity> entities;
};
struct Mesh {
    int id;
};

// Mesh ids in the order their destruction signals fire; collectionsGone counts Children
// destruction signals, one per destroyed parent.
std::vector<int> meshesGone;
int collectionsGone = 0;

void DestroyChildren(entt::registry& registry, entt::entity entity) {
    ++collectionsGone;
    // Copied by value, so the loop does not walk a reference into the Children storage while
    // destroying a child that is itself a parent removes elements from that storage.
    const std::vector<entt::entity> children = registry.get<Children>(entity).entities;
    for (entt::entity child : children) {
        // Skips children already gone, for instance one destroyed earlier by another path of the
        // same clear.
        if (registry.valid(child)) registry.destroy(child);
    }
}
void MeshGone(entt::registry& registry, entt::entity entity) { meshesGone.push_back(registry.get<Mesh>(entity).id); }

// Builds two parents with two meshes each, a parent whose child is another parent, and a
// mesh no parent owns.
std::vector<entt::entity> BuildFamilies(entt::registry& registry) {
    std::vector<entt::entity> all;
    auto mesh = [&](int id) {
        const entt::entity entity = registry.create();
        registry.emplace<Mesh>(entity, id);
        all.push_back(entity);
        return entity;
    };
    auto parent = [&](std::vector<entt::entity> children) {
        const entt::entity entity = registry.create();
        registry.emplace<Children>(entity, Children{std::move(children)});
        all.push_back(entity);
        return entity;
    };
    // A braced list is evaluated left to right, so meshes 1 and 2 get indices 0 and 1 before their
    // parent takes 2; the second parent's meshes are 3 and 4 and the parent itself 5.
    const entt::entity first = parent({mesh(1), mesh(2)});
    parent({mesh(3), mesh(4)});
    // Mesh 5 takes index 6 and this parent 7; it owns the first parent, so destroying it destroys
    // meshes 1 and 2 as well.
    parent({first, mesh(5)});
    // Index 8, owned by no parent, so only the clearing of the Mesh storage itself destroys it.
    mesh(6);
    return all;
}

TEST(EnttClear, DestructionHandlersMayDestroyOtherEntitiesWhileTheRegistryClears) {
    struct Case {
        const char* name;
        bool meshStorageFirst;
    };
    // Connection order decides which storage is created first, so the two cases clear the storages
    // in opposite orders.
    for (const Case& c : {Case{"mesh storage older", true}, Case{"mesh storage newer", false}}) {
        meshesGone.clear();
        collectionsGone = 0;
        entt::registry registry;
        if (c.meshStorageFirst) {
            registry.on_destroy<Mesh>().connect<&MeshGone>();
            registry.on_destroy<Children>().connect<&DestroyChildren>();
        } else {
            registry.on_destroy<Children>().connect<&DestroyChildren>();
            registry.on_destroy<Mesh>().connect<&MeshGone>();
        }
        const std::vector<entt::entity> all = BuildFamilies(registry);
        registry.clear();

        // Sorted because the firing order depends on which storage empties first; only the set of
        // destroyed meshes is compared.
        std::vector<int> sorted = meshesGone;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6})) << c.name;
        // Three, not four, although the first parent is reachable both through the third parent
        // and through its own storage: once destroyed it is no longer in that storage.
        EXPECT_EQ(collectionsGone, 3) << c.name;
        for (entt::entity entity : all) EXPECT_FALSE(registry.valid(entity)) << c.name;
        EXPECT_TRUE(registry.storage<Mesh>().empty());
        EXPECT_TRUE(registry.storage<Children>().empty());
    }
}

TEST(EnttClear, NewestParentGoesFirstAndTakesItsChildrenAlong) {
    meshesGone.clear();
    collectionsGone = 0;
    entt::registry registry;
    // Mesh is connected first, so Children is the newer storage and empties first.
    registry.on_destroy<Mesh>().connect<&MeshGone>();
    registry.on_destroy<Children>().connect<&DestroyChildren>();
    BuildFamilies(registry);
    registry.clear();
    // The parent of {first parent, 5} goes first: first parent's 1 and 2, then 5; then the
    // other parent's 3 and 4; the orphan 6 goes with the mesh storage.
    EXPECT_EQ(meshesGone, (std::vector<int>{1, 2, 5, 3, 4, 6}));
}

void AddLateC(entt::registry& registry, entt::entity entity) {
    // The guard keeps a repeated destruction signal on the same entity from emplacing C twice.
    if (!registry.all_of<LetteredC>(entity)) registry.emplace<LetteredC>(entity, LetteredC{{9}});
}

TEST(EnttClear, ComponentsAddedToAnAlreadyClearedStorageStillGoWithTheirEntity) {
    journal.clear();
    entt::registry registry;
    registry.on_destroy<LetteredA>().connect<&AddLateC>();
    registry.on_destroy<LetteredC>().connect<&Record<LetteredC>>();  // C is newer: cleared before A
    const entt::entity entity = registry.create();
    registry.emplace<LetteredA>(entity, LetteredA{{0}});
    registry.clear();
    // Traced: C's storage is still empty when it is cleared first; clearing A then emplaces C9
    // from A's destruction signal, and the entity's later destruction removes C9 with its signal
    // recorded.
    EXPECT_EQ(journal, std::vector<std::string>{"C9"});
    EXPECT_FALSE(registry.valid(entity));
    EXPECT_TRUE(registry.storage<LetteredC>().empty());
}

}  // namespace
