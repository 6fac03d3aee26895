// The owning group: membership kept packed at the front of both owned storages, in one
// order, through any sequence of changes (also made by signal handlers), and sorting.
#include <gtest/gtest.h>

#include <entt/entt.hpp>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// owner repeats the entity the component was emplaced for, so the checks can tell when a component
// has moved away from its entity; key is the sort key.
struct Geometry {
    entt::entity owner;
    int key = 0;
};
struct Instance {
    entt::entity owner;
};
// Empty tag; an entity carrying it is excluded from the group.
struct Hide {};

using Entities = std::vector<entt::entity>;
using DrawGroup = decltype(std::declval<entt::registry&>().group<Geometry, Instance>(entt::get<>, entt::exclude<Hide>));

// Asks the registry for the owning group of Geometry and Instance without Hide; later calls reach
// the same group, as the creation test shows.
DrawGroup DrawSet(entt::registry& registry) {
    return registry.group<Geometry, Instance>(entt::get<>, entt::exclude<Hide>);
}

// Members are exactly the entities with both owned components and without Hide; they fill
// the first size() positions of both storages in the same order; every component still
// belongs to the entity it is stored for; iteration yields each member once.
::testing::AssertionResult GroupIsConsistent(entt::registry& registry, const Entities& alive) {
    auto group = DrawSet(registry);
    // The expected membership is worked out from the components alone, independent of the group.
    std::set<entt::entity> expected;
    for (entt::entity entity : alive) {
        if (registry.all_of<Geometry, Instance>(entity) && !registry.all_of<Hide>(entity)) expected.insert(entity);
    }
    if (group.size() != expected.size()) {
        return ::testing::AssertionFailure() << "size " << group.size() << ", expected " << expected.size();
    }
    // data() gives each storage's packed entity array, whose first size() positions must hold the
    // same members in the same order.
    const auto& geometry = registry.storage<Geometry>().data();
    const auto& instances = registry.storage<Instance>().data();
    for (std::size_t pos = 0; pos < group.size(); ++pos) {
        if (geometry[pos] != instances[pos]) return ::testing::AssertionFailure() << "storages differ at " << pos;
        if (!expected.count(geometry[pos])) return ::testing::AssertionFailure() << "non-member at " << pos;
    }
    // Views over whole storages also cover the non-member tail beyond the group's range.
    for (auto [entity, g] : registry.view<Geometry>().each()) {
        if (g.owner != entity) return ::testing::AssertionFailure() << "geometry of another entity";
    }
    for (auto [entity, i] : registry.view<Instance>().each()) {
        if (i.owner != entity) return ::testing::AssertionFailure() << "instance of another entity";
    }
    std::set<entt::entity> visited;
    for (auto [entity, g, i] : group.each()) {
        if (g.owner != entity || i.owner != entity) return ::testing::AssertionFailure() << "misaligned member";
        // insert().second is false on a repeated visit.
        if (!visited.insert(entity).second) return ::testing::AssertionFailure() << "member visited twice";
        if (!group.contains(entity)) return ::testing::AssertionFailure() << "contains() disagrees";
    }
    if (visited != expected) return ::testing::AssertionFailure() << "iteration misses members";
    return ::testing::AssertionSuccess();
}

std::vector<int> MemberKeys(entt::registry& registry) {
    std::vector<int> keys;
    // Keys in the group's iteration order, which sorting must make ascending.
    DrawSet(registry).each([&](const Geometry& geometry, const Instance&) { keys.push_back(geometry.key); });
    return keys;
}

void SortByKey(entt::registry& registry) {
    // Sorting through the group by Geometry key reorders both owned storages together, as the
    // consistency check then confirms.
    DrawSet(registry).sort<Geometry>([](const Geometry& a, const Geometry& b) { return a.key < b.key; });
}

entt::entity MakeMesh(entt::registry& registry, int key, bool hidden = false) {
    const entt::entity entity = registry.create();
    // The entity is stored as owner in both components.
    registry.emplace<Geometry>(entity, entity, key);
    registry.emplace<Instance>(entity, entity);
    if (hidden) registry.emplace<Hide>(entity);
    return entity;
}

TEST(EnttGroup, TakesInExistingEntitiesAndFollowsLaterChanges) {
    entt::registry registry;
    Entities alive;
    // Keys 0 to 5 with key 2 hidden, so five members.
    for (int key = 0; key < 6; ++key) alive.push_back(MakeMesh(registry, key, key == 2));
    const entt::entity onlyGeometry = registry.create();
    // This entity has Geometry only, so it is no member until it also gets an Instance.
    registry.emplace<Geometry>(onlyGeometry, onlyGeometry, 9);
    alive.push_back(onlyGeometry);

    EXPECT_TRUE(GroupIsConsistent(registry, alive));
    EXPECT_EQ(DrawSet(registry).size(), 5u);

    struct Step {
        const char* name;
        void (*apply)(entt::registry&, const Entities&);
        std::size_t size;
    };
    // Sizes traced from 5: hiding a[0] gives 4, showing a[2] 5, giving a[6] an Instance 6,
    // removing a[3]'s Instance 5, destroying a[4] 4, hiding a[5] 3; clearing Hide brings a[0] and
    // a[5] back for 5, and clearing Geometry leaves 0.
    const Step steps[] = {
        {"hide a member", [](entt::registry& r, const Entities& a) { r.emplace<Hide>(a[0]); }, 4u},
        {"show a hidden one", [](entt::registry& r, const Entities& a) { r.remove<Hide>(a[2]); }, 5u},
        {"complete a non-member", [](entt::registry& r, const Entities& a) { r.emplace<Instance>(a[6], a[6]); }, 6u},
        {"remove an owned component", [](entt::registry& r, const Entities& a) { r.remove<Instance>(a[3]); }, 5u},
        {"destroy a member", [](entt::registry& r, const Entities& a) { r.destroy(a[4]); }, 4u},
        {"hide and show via emplace_or_replace",
         [](entt::registry& r, const Entities& a) {
             r.emplace_or_replace<Hide>(a[5]);
             // The second call replaces the tag already there, so a[5] stays hidden.
             r.emplace_or_replace<Hide>(a[5]);
         },
         3u},
        {"clear the excluded storage", [](entt::registry& r, const Entities&) { r.clear<Hide>(); }, 5u},
        {"clear an owned storage", [](entt::registry& r, const Entities&) { r.clear<Geometry>(); }, 0u},
    };
    for (const Step& step : steps) {
        step.apply(registry, alive);
        // Destroyed entities are dropped so that the checks ask only valid entities about their
        // components.
        alive.erase(std::remove_if(alive.begin(), alive.end(), [&](entt::entity e) { return !registry.valid(e); }),
                    alive.end());
        EXPECT_EQ(DrawSet(registry).size(), step.size) << step.name;
        EXPECT_TRUE(GroupIsConsistent(registry, alive)) << step.name;
    }
}

TEST(EnttGroup, IsCreatedOnceAndAStorageBelongsToOneGroup) {
    entt::registry registry;
    MakeMesh(registry, 1);
    auto first = DrawSet(registry);
    auto again = DrawSet(registry);
    // The entity is destroyed through one handle and the other sees it gone, so both refer to the
    // same group.
    registry.destroy(*first.begin());
    EXPECT_TRUE(again.empty());
    // Geometry is already owned by the draw group, so a second group owning it is refused; the
    // test expects std::logic_error.
    EXPECT_THROW((registry.group<Geometry, Hide>(entt::get<>, entt::exclude<Instance>)), std::logic_error);
    // Likewise for Instance alone, even with Geometry left out.
    EXPECT_THROW((registry.group<Instance>(entt::get<>)), std::logic_error);
}

TEST(EnttGroup, SortOrdersIterationAscendingAndRearrangesBothStorages) {
    entt::registry registry;
    Entities alive;
    // Eight visible meshes; the hidden key 4 added next stays outside the group and out of the
    // sorted keys.
    for (int key : {5, 3, 9, 1, 7, 3, 0, 8}) alive.push_back(MakeMesh(registry, key));
    alive.push_back(MakeMesh(registry, 4, true));
    SortByKey(registry);
    EXPECT_EQ(MemberKeys(registry), (std::vector<int>{0, 1, 3, 3, 5, 7, 8, 9}));
    EXPECT_TRUE(GroupIsConsistent(registry, alive));
    // Instances are read through the group in the same order, as the draw loop reads them.
    auto group = DrawSet(registry);
    std::vector<int> keysViaInstances;
    for (entt::entity mesh : group)
        keysViaInstances.push_back(registry.get<Geometry>(group.get<Instance>(mesh).owner).key);
    EXPECT_EQ(keysViaInstances, (std::vector<int>{0, 1, 3, 3, 5, 7, 8, 9}));

    // Sorting by entity or by a tuple of both components works the same way.
    group.sort(
        [&](entt::entity a, entt::entity b) { return registry.get<Geometry>(a).key > registry.get<Geometry>(b).key; });
    // A comparator on entities, here descending, reverses the order.
    EXPECT_EQ(MemberKeys(registry), (std::vector<int>{9, 8, 7, 5, 3, 3, 1, 0}));
    group.sort<Geometry, Instance>(
        [](const auto& a, const auto& b) { return std::get<0>(a).key < std::get<0>(b).key; });
    EXPECT_EQ(MemberKeys(registry), (std::vector<int>{0, 1, 3, 3, 5, 7, 8, 9}));
    EXPECT_TRUE(GroupIsConsistent(registry, alive));
}

TEST(EnttGroup, SortAgainAfterChurnStillOrdersEveryMember) {
    entt::registry registry;
    Entities alive;
    // Fixed seed, so every run makes the same changes.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        // Each round adds five meshes, about one in four hidden, and destroys at most two, so
        // alive is never empty at the picks below.
        for (int i = 0; i < 5; ++i)
            alive.push_back(MakeMesh(registry, static_cast<int>(random() % 50), random() % 4 == 0));
        for (int i = 0; i < 2 && !alive.empty(); ++i) {
            const auto pick = random() % alive.size();
            registry.destroy(alive[pick]);
            alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        const entt::entity some = alive[random() % alive.size()];
        // Toggles Hide on one random entity, moving it into or out of the group.
        if (registry.all_of<Hide>(some)) {
            registry.remove<Hide>(some);
        } else {
            registry.emplace<Hide>(some);
        }
        // patch changes a key in place, which can leave the group unsorted until the next sort.
        registry.patch<Geometry>(alive[random() % alive.size()],
                                 [&](Geometry& g) { g.key = static_cast<int>(random() % 50); });
        SortByKey(registry);
        const std::vector<int> keys = MemberKeys(registry);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "round " << round;
        ASSERT_TRUE(GroupIsConsistent(registry, alive)) << "round " << round;
    }
}

TEST(EnttGroup, IterationIsSafeWhenTheCurrentMemberLeavesAndSkipsNewcomers) {
    struct Case {
        const char* name;
        void (*leave)(entt::registry&, entt::entity);
    };
    const Case cases[] = {
        {"hide it", [](entt::registry& r, entt::entity e) { r.emplace<Hide>(e); }},
        {"remove geometry", [](entt::registry& r, entt::entity e) { r.remove<Geometry>(e); }},
        {"remove instance", [](entt::registry& r, entt::entity e) { r.remove<Instance>(e); }},
        {"destroy it", [](entt::registry& r, entt::entity e) { r.destroy(e); }},
    };
    for (const Case& c : cases) {
        entt::registry registry;
        Entities alive;
        for (int key = 0; key < 6; ++key) alive.push_back(MakeMesh(registry, key));
        SortByKey(registry);
        std::vector<int> visited;
        // Each visited member leaves the group and a new member is made; iteration still reports
        // only the six that were members when it began, keys 0 to 5.
        for (auto [entity, geometry, instance] : DrawSet(registry).each()) {
            visited.push_back(geometry.key);
            EXPECT_EQ(instance.owner, entity);
            c.leave(registry, entity);
            alive.push_back(MakeMesh(registry, 100 + geometry.key));
        }
        EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5})) << c.name;
        alive.erase(std::remove_if(alive.begin(), alive.end(), [&](entt::entity e) { return !registry.valid(e); }),
                    alive.end());
        // All six originals have left and the six newcomers, keys 100 to 105, are the members.
        EXPECT_EQ(DrawSet(registry).size(), 6u) << c.name;
        EXPECT_TRUE(GroupIsConsistent(registry, alive)) << c.name;
    }
}

// ---- Membership changed from inside signal handlers ----

// Instances on every third entity are hidden as soon as they arrive.
void HideSomeNewInstances(entt::registry& registry, entt::entity entity) {
    // emplace_or_replace because the entity may already carry Hide.
    if (entt::to_entity(entity) % 3 == 0) registry.emplace_or_replace<Hide>(entity);
}
// Showing a mesh that lacks an instance gives it one, from inside Hide's destruction signal
// (while Hide is still there).
void CompleteOnShow(entt::registry& registry, entt::entity entity) {
    // Runs while Hide is still on the entity; once Hide is gone, the entity has both owned
    // components and joins the group.
    if (registry.all_of<Geometry>(entity) && !registry.all_of<Instance>(entity)) {
        registry.emplace<Instance>(entity, entity);
    }
}
// Losing geometry takes the instance along and shows the entity again, from inside the
// destruction signal of an owned component.
void DropInstanceWithGeometry(entt::registry& registry, entt::entity entity) {
    // Runs while Geometry is still present; removing Hide too leaves the entity unhidden but, once
    // the removal completes, with neither owned component.
    registry.remove<Instance>(entity);
    registry.remove<Hide>(entity);
}
// A changed key re-sorts the whole set from inside the update signal.
void ResortOnUpdate(entt::registry& registry, entt::entity) { SortByKey(registry); }

TEST(EnttGroup, StaysConsistentUnderRandomChurnIncludingChangesMadeByHandlers) {
    entt::registry registry;
    // Built before any entity or handler exists, so the group follows every change the loop makes.
    DrawSet(registry);
    registry.on_construct<Instance>().connect<&HideSomeNewInstances>();
    registry.on_destroy<Hide>().connect<&CompleteOnShow>();
    registry.on_destroy<Geometry>().connect<&DropInstanceWithGeometry>();
    registry.on_update<Geometry>().connect<&ResortOnUpdate>();

    Entities alive;
    std::mt19937 random(2024);
    for (int step = 0; step < 3000; ++step) {
        bool sorted = false;
        const auto pickAlive = [&]() { return alive[random() % alive.size()]; };
        // With no entity alive the step always creates one, since every other operation picks an
        // existing entity.
        const unsigned op = alive.empty() ? 0u : random() % 10u;
        const char* names[] = {"create", "destroy",       "geometry",      "instance", "hide",
                               "show",   "drop geometry", "drop instance", "patch",    "sort"};
        switch (op) {
            case 0: alive.push_back(registry.create()); break;
            case 1: {
                const entt::entity doomed = pickAlive();
                registry.destroy(doomed);
                alive.erase(std::find(alive.begin(), alive.end(), doomed));
                break;
            }
            case 2: {
                const entt::entity e = pickAlive();
                // On an entity that already has Geometry this replaces it, which fires the update
                // signal and so a re-sort.
                registry.emplace_or_replace<Geometry>(e, e, static_cast<int>(random() % 100));
                break;
            }
            case 3: {
                const entt::entity e = pickAlive();
                // Guarded because emplace needs the component to be absent.
                if (!registry.all_of<Instance>(e)) registry.emplace<Instance>(e, e);
                break;
            }
            case 4: registry.emplace_or_replace<Hide>(pickAlive()); break;
            // remove does nothing when the component is missing, so these steps need no guard.
            case 5: registry.remove<Hide>(pickAlive()); break;
            case 6: registry.remove<Geometry>(pickAlive()); break;
            case 7: registry.remove<Instance>(pickAlive()); break;
            case 8: {
                const entt::entity e = pickAlive();
                if (registry.all_of<Geometry>(e)) {
                    registry.patch<Geometry>(e, [&](Geometry& g) { g.key = static_cast<int>(random() % 100); });
                    // The patch fires the update signal, whose handler re-sorts, so the order is
                    // checked after this step.
                    sorted = true;
                }
                break;
            }
            default:
                SortByKey(registry);
                sorted = true;
                break;
        }
        // Consistency is checked after every step; the step number and operation name locate a
        // failure.
        ASSERT_TRUE(GroupIsConsistent(registry, alive)) << "step " << step << " (" << names[op] << ")";
        if (sorted) {
            const std::vector<int> keys = MemberKeys(registry);
            ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "step " << step;
        }
    }
    // After 3000 steps the group still has members.
    EXPECT_GT(DrawSet(registry).size(), 0u);
}

TEST(EnttGroup, MoveOnlyOwnedComponentsAreSwappedWhole) {
    entt::registry registry;
    Entities made;
    for (int i = 0; i < 5; ++i) {
        made.push_back(registry.create());
        registry.emplace<std::unique_ptr<int>>(made.back(), std::make_unique<int>(i * 10));
        registry.emplace<std::string>(made.back(), std::to_string(i));
    }
    registry.emplace<Hide>(made[1]);
    // made[1] is hidden, so the members are the entities holding 0, 20, 30 and 40.
    auto group = registry.group<std::unique_ptr<int>, std::string>(entt::get<>, entt::exclude<Hide>);
    // Sorting descending by the pointed-to value swaps whole unique_ptr and string elements, which
    // the each below checks pair by pair.
    group.sort<std::unique_ptr<int>>(
        [](const std::unique_ptr<int>& a, const std::unique_ptr<int>& b) { return *a > *b; });
    std::string order;
    group.each([&](entt::entity entity, std::unique_ptr<int>& value, std::string& text) {
        EXPECT_EQ(*value, std::stoi(text) * 10);
        EXPECT_EQ(registry.get<std::string>(entity), text);
        order += text;
    });
    // Texts in iteration order: 4, 3, 2, 0.
    EXPECT_EQ(order, "4320");
}

}  // namespace
