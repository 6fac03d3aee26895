// Views: order, filtering, the two each() forms, and iteration while the registry changes.
#include <gtest/gtest.h>

#include <entt/entt.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Components remember their owner, so a storage that lets entities and components drift
// apart is caught.
struct Owned {
    entt::entity owner;
};
struct Other {
    entt::entity owner;
};
// An empty tag; each() leaves it out of the arguments and tuples it hands over.
struct Tag {};

using Entities = std::vector<entt::entity>;

// Copies a view's entities in iteration order, so a single EXPECT_EQ compares both membership and
// order.
template <typename View>
Entities Collect(const View& view) {
    return Entities(view.begin(), view.end());
}

class EnttViewTest : public ::testing::Test {
protected:
    // e0..e5 with Owned; Other on e4, e1, e2 (in that order); Tag on e2.
    void SetUp() override {
        // Created in order e0 to e5, so an Owned view walks them back from e5.
        for (int i = 0; i < 6; ++i) {
            e.push_back(registry.create());
            registry.emplace<Owned>(e.back(), e.back());
        }
        // Other goes on e4, then e1, then e2; a view led by Other yields them in reverse: e2, e1,
        // e4.
        for (int i : {4, 1, 2}) registry.emplace<Other>(e[i], e[i]);
        registry.emplace<Tag>(e[2]);
    }

    entt::registry registry;
    Entities e;
};

TEST_F(EnttViewTest, OrderAndFilteringOfEachKindOfView) {
    EXPECT_EQ(Collect(registry.view<Owned>()), (Entities{e[5], e[4], e[3], e[2], e[1], e[0]}));
    // Led by the smaller storage (Other), in its order, whichever type is named first.
    EXPECT_EQ(Collect(registry.view<Owned, Other>()), (Entities{e[2], e[1], e[4]}));
    EXPECT_EQ(Collect(registry.view<Other, Owned>()), (Entities{e[2], e[1], e[4]}));
    // exclude<Other> drops e4, e2 and e1 from Owned's newest-first order, leaving e5, e3, e0.
    EXPECT_EQ(Collect(registry.view<Owned>(entt::exclude<Other>)), (Entities{e[5], e[3], e[0]}));
    // Other in reverse order is e2, e1, e4; excluding Tag removes e2.
    EXPECT_EQ(Collect(registry.view<Other>(entt::exclude<Tag>)), (Entities{e[1], e[4]}));
    EXPECT_EQ(Collect(registry.view<Owned, Other>(entt::exclude<Tag>)), (Entities{e[1], e[4]}));
    EXPECT_EQ(Collect(registry.view<Tag, Owned>()), (Entities{e[2]}));
    // A const-qualified component type gives a read-only view over the same six entities.
    EXPECT_EQ(Collect(registry.view<const Owned>()).size(), 6u);
}

// Removal moves the newest element into the hole, which is what later iterations see.
TEST(EnttViewOrder, RemovalMovesTheNewestElementIntoTheHole) {
    struct Case {
        std::vector<int> removed;  // of five entities created in order, with Owned
        std::vector<int> order;  // what a view yields afterwards
    };
    // Storage starts as 0 1 2 3 4 and views read it from the back. Removing 1 moves 4 into its
    // slot, giving 0 4 2 3 and the order 3, 2, 4, 0; removing 0 and then 1 gives 4 1 2 3, then 4 3
    // 2, and the order 2, 3, 4.
    const Case cases[] = {
        {{}, {4, 3, 2, 1, 0}}, {{4}, {3, 2, 1, 0}}, {{1}, {3, 2, 4, 0}},
        {{0}, {3, 2, 1, 4}},   {{0, 1}, {2, 3, 4}}, {{2, 4}, {3, 1, 0}},
    };
    for (const Case& c : cases) {
        entt::registry registry;
        Entities made;
        for (int i = 0; i < 5; ++i) {
            made.push_back(registry.create());
            registry.emplace<Owned>(made.back(), made.back());
        }
        for (int i : c.removed) registry.remove<Owned>(made[static_cast<std::size_t>(i)]);
        Entities expected;
        for (int i : c.order) expected.push_back(made[static_cast<std::size_t>(i)]);
        EXPECT_EQ(Collect(registry.view<Owned>()), expected) << "removed " << c.removed.size();
        // Each component must still belong to the entity it is reported with, which catches
        // entities and components that slipped out of step.
        for (auto [entity, owned] : registry.view<Owned>().each()) EXPECT_EQ(owned.owner, entity);
    }
}

TEST_F(EnttViewTest, SizeEmptyFrontContainsAndGet) {
    EXPECT_EQ(registry.view<Owned>().size(), 6u);
    EXPECT_EQ(registry.view<Tag>().size(), 1u);
    EXPECT_FALSE(registry.view<Owned>().empty());
    EXPECT_EQ(registry.view<Owned>().front(), e[5]);
    // The front of a two-type view is the first entity its iteration yields; with Other leading
    // that is e2.
    EXPECT_EQ((registry.view<Owned, Other>().front()), e[2]);
    // Iterators and each() ranges stay usable after the view they came from is gone.
    const auto first = registry.view<Owned, Other>().begin();
    EXPECT_EQ(*first, e[2]);
    const auto pairs = registry.view<Owned, Other>().each();
    EXPECT_EQ(std::get<0>(*pairs.begin()), e[2]);

    // A type that is never emplaced gives an empty view of size 0 whose front is null.
    struct Unused {};
    EXPECT_TRUE(registry.view<Unused>().empty());
    EXPECT_EQ(registry.view<Unused>().size(), 0u);
    EXPECT_TRUE(registry.view<Unused>().front() == entt::null);
    // Requiring and excluding the same type can match nothing.
    EXPECT_TRUE(registry.view<Owned>(entt::exclude<Owned>).empty());

    const auto view = registry.view<Owned, Other>(entt::exclude<Tag>);
    EXPECT_TRUE(view.contains(e[4]));
    EXPECT_FALSE(view.contains(e[2]));  // excluded
    EXPECT_FALSE(view.contains(e[3]));  // no Other
    EXPECT_EQ(view.get<Other>(e[4]).owner, e[4]);
    auto [owned, other] = view.get<Owned, Other>(e[1]);
    EXPECT_EQ(owned.owner, e[1]);
    EXPECT_EQ(other.owner, e[1]);
}

TEST_F(EnttViewTest, EachPassesEntityAndDataComponentsButNoTags) {
    Entities withEntity;
    // Tag is named in the view but has no parameter: each() passes the entity and the two data
    // components only.
    registry.view<Owned, Tag, Other>().each([&](entt::entity entity, Owned& owned, Other& other) {
        EXPECT_EQ(owned.owner, entity);
        EXPECT_EQ(other.owner, entity);
        withEntity.push_back(entity);
    });
    EXPECT_EQ(withEntity, Entities{e[2]});

    Entities componentsOnly;
    // A callable without an entity parameter receives only the components, here in Owned's order
    // minus e2.
    registry.view<Owned>(entt::exclude<Tag>).each([&](const Owned& owned) { componentsOnly.push_back(owned.owner); });
    EXPECT_EQ(componentsOnly, (Entities{e[5], e[4], e[3], e[1], e[0]}));

    Entities tagsOnly;
    registry.view<Tag>().each([&](entt::entity entity) { tagsOnly.push_back(entity); });
    EXPECT_EQ(tagsOnly, Entities{e[2]});

    Entities bound;
    for (auto [entity, owned, other] : registry.view<Owned, Other>().each()) {
        EXPECT_EQ(owned.owner, entity);
        other.owner = entt::null;  // structured bindings refer to the stored components
        bound.push_back(entity);
    }
    EXPECT_EQ(bound, (Entities{e[2], e[1], e[4]}));
    // The write through the binding on e4 is visible through get.
    EXPECT_TRUE(registry.get<Other>(e[4]).owner == entt::null);

    // For a view of a tag alone, each() tuples hold just the entity.
    for (auto [entity] : registry.view<Tag>().each()) EXPECT_EQ(entity, e[2]);
}

// Every way of taking the current entity out while a view walks over it: each entity is
// still visited exactly once and the storages stay consistent.
TEST_F(EnttViewTest, TakingTheCurrentEntityOutWhileIteratingVisitsEveryEntityOnce) {
    struct Case {
        const char* name;
        void (*takeOut)(entt::registry&, entt::entity);
    };
    const Case cases[] = {
        {"remove its component", [](entt::registry& r, entt::entity x) { r.remove<Owned>(x); }},
        {"erase its component", [](entt::registry& r, entt::entity x) { r.erase<Owned>(x); }},
        {"destroy it", [](entt::registry& r, entt::entity x) { r.destroy(x); }},
        {"remove its other component", [](entt::registry& r, entt::entity x) { r.remove<Other>(x); }},
    };
    // Eight entities with Owned; the even ones also have Other.
    const auto build = [](entt::registry& r) {
        Entities made;
        for (int i = 0; i < 8; ++i) {
            made.push_back(r.create());
            r.emplace<Owned>(made.back(), made.back());
            if (i % 2 == 0) r.emplace<Other>(made.back(), made.back());
        }
        return made;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            entt::registry r;
            const Entities made = build(r);
            Entities visited;
            // The first block walks an Owned-only view with range-for; the second uses each() on
            // Owned and Other. In both, taking out the current entity must neither skip nor repeat
            // anyone.
            for (entt::entity entity : r.view<Owned>()) {
                visited.push_back(entity);
                c.takeOut(r, entity);
            }
            // Iteration runs from the back, so taking out the current entity only shifts entries
            // that were already visited, and all eight come out newest first.
            EXPECT_EQ(visited, (Entities{made.rbegin(), made.rend()}));
            for (auto [entity, owned] : r.view<Owned>().each()) EXPECT_EQ(owned.owner, entity);
        }
        {
            entt::registry r;
            const Entities made = build(r);
            Entities visited;
            r.view<Owned, Other>().each([&](entt::entity entity, Owned& owned, Other& other) {
                EXPECT_EQ(owned.owner, entity);
                EXPECT_EQ(other.owner, entity);
                visited.push_back(entity);
                c.takeOut(r, entity);
            });
            // Other, with the four even entities, is smaller than Owned's eight and leads the
            // view, so made[6], made[4], made[2], made[0] are visited.
            EXPECT_EQ(visited, (Entities{made[6], made[4], made[2], made[0]}));
            for (auto [entity, owned] : r.view<Owned>().each()) EXPECT_EQ(owned.owner, entity);
            for (auto [entity, other] : r.view<Other>().each()) EXPECT_EQ(other.owner, entity);
        }
    }
}

TEST_F(EnttViewTest, EntitiesAddedWhileIteratingAreNotVisited) {
    Entities visited;
    // New components go at the back of Owned's storage, behind a walk that runs backwards, so the
    // loop sees only the six from SetUp while the storage ends with twelve.
    for (entt::entity entity : registry.view<Owned>()) {
        visited.push_back(entity);
        const entt::entity added = registry.create();
        registry.emplace<Owned>(added, added);
    }
    EXPECT_EQ(visited, (Entities{e[5], e[4], e[3], e[2], e[1], e[0]}));
    EXPECT_EQ(registry.view<Owned>().size(), 12u);

    // The same for a multi-type view and each(): new matches are not visited either.
    Entities pairs;
    registry.view<Other, Owned>().each([&](entt::entity entity, Other&, Owned&) {
        pairs.push_back(entity);
        const entt::entity added = registry.create();
        registry.emplace<Owned>(added, added);
        registry.emplace<Other>(added, added);
    });
    EXPECT_EQ(pairs, (Entities{e[2], e[1], e[4]}));
}

TEST_F(EnttViewTest, ComponentAddressesSurviveGrowthAndOtherRemovals) {
    const Owned* first = &registry.get<Owned>(e[0]);
    // The test expects e[0]'s component to keep its address after 5000 more Owned components are
    // added.
    for (int i = 0; i < 5000; ++i) registry.emplace<Owned>(registry.create(), entt::entity{entt::null});
    EXPECT_EQ(first, &registry.get<Owned>(e[0]));
    EXPECT_EQ(first->owner, e[0]);
    // Removing the newest element moves nothing else.
    const entt::entity newest = registry.view<Owned>().front();
    registry.remove<Owned>(newest);
    EXPECT_EQ(first, &registry.get<Owned>(e[0]));
}

TEST(EnttComponents, MoveOnlyAndVectorComponentsSurviveSwapAndPop) {
    entt::registry registry;
    Entities made;
    for (int i = 0; i < 4; ++i) {
        made.push_back(registry.create());
        registry.emplace<std::unique_ptr<int>>(made.back(), std::make_unique<int>(i));
        // Entity i gets a vector of i copies of i, so made[3] holds {3, 3, 3}.
        registry.emplace<std::vector<int>>(made.back(), static_cast<std::size_t>(i), i);
    }
    // Destroying made[1] and removing made[0]'s pointer move later elements into the holes;
    // made[2] and made[3] must keep both their move-only and vector values.
    registry.destroy(made[1]);
    registry.remove<std::unique_ptr<int>>(made[0]);
    for (int i : {2, 3}) {
        EXPECT_EQ(*registry.get<std::unique_ptr<int>>(made[i]), i);
        EXPECT_EQ(registry.get<std::vector<int>>(made[i]), std::vector<int>(static_cast<std::size_t>(i), i));
    }
    // Constructor arguments of a vector mean size and value, not a list of elements.
    EXPECT_EQ(registry.get<std::vector<int>>(made[3]).size(), 3u);
    // Passing a ready-made vector replaces the value as a whole, giving {9, 8}.
    registry.emplace_or_replace<std::vector<int>>(made[3], std::vector<int>{9, 8});
    EXPECT_EQ(registry.get<std::vector<int>>(made[3]), (std::vector<int>{9, 8}));
    registry.replace<std::unique_ptr<int>>(made[2], std::make_unique<int>(20));
    EXPECT_EQ(*registry.get<std::unique_ptr<int>>(made[2]), 20);
    // 3u and 'x' build "xxx" through std::string's count-and-character constructor.
    registry.emplace<std::string>(made[2], 3u, 'x');
    EXPECT_EQ(registry.get<std::string>(made[2]), "xxx");
}

TEST(EnttComponents, TryGetAllOfAndAnyOfDoNotCreateStorages) {
    entt::registry registry;
    const entt::entity entity = registry.create();
    struct Never {};
    struct Data {
        int value;
    };
    EXPECT_EQ(registry.try_get<Data>(entity), nullptr);
    EXPECT_FALSE(registry.all_of<Never>(entity));
    EXPECT_FALSE((registry.any_of<Never, Data>(entity)));
    // On a const registry storage<T>() returns a pointer, and it is null here because none of the
    // queries above made a storage.
    EXPECT_EQ(std::as_const(registry).storage<Never>(), nullptr);
    EXPECT_EQ(std::as_const(registry).storage<Data>(), nullptr);

    registry.emplace<Data>(entity, 4);
    // try_get with two types returns a tuple of pointers, null for the absent Never.
    auto [data, never] = registry.try_get<Data, Never>(entity);
    EXPECT_EQ(data->value, 4);
    EXPECT_EQ(never, nullptr);
    EXPECT_TRUE((registry.any_of<Never, Data>(entity)));
    EXPECT_FALSE((registry.all_of<Never, Data>(entity)));
    EXPECT_EQ(std::as_const(registry).get<Data>(entity).value, 4);
    EXPECT_EQ(std::as_const(registry).storage<Data>()->size(), 1u);
}

TEST(EnttComponents, StorageIsReachableAndClearableDirectly) {
    entt::registry registry;
    // The reference is taken before any component exists; the check below shows the registry keeps
    // handing out this same object.
    auto& storage = registry.storage<Owned>();
    EXPECT_TRUE(storage.empty());
    const entt::entity a = registry.create();
    const entt::entity b = registry.create();
    registry.emplace<Owned>(a, a);
    registry.emplace<Owned>(b, b);
    EXPECT_EQ(&storage, &registry.storage<Owned>());
    // The storage itself also iterates newest first: b, then a.
    EXPECT_EQ(Entities(storage.begin(), storage.end()), (Entities{b, a}));
    EXPECT_TRUE(storage.contains(a));
    EXPECT_EQ(storage.get(b).owner, b);
    // Clearing the storage directly drops its components but leaves the entities alive.
    storage.clear();
    EXPECT_FALSE(registry.all_of<Owned>(a));
    EXPECT_TRUE(registry.valid(a));
}

}  // namespace
