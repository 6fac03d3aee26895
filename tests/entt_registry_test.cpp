/*
 * Exercises an entt registry one behaviour per test: adding, reading, changing and removing
 * components on one entity, signals logged into a shared vector, view order and exclusion, reuse
 * of a destroyed entity's slot under a new version, context variables with a dispatcher kept in
 * the context, and sorting an owning group. Each test builds its own registry, so only the
 * file-level log is shared, and the signal test clears it before connecting its handlers.
 */
#include <gtest/gtest.h>

#include <entt/entt.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Position {
    int x = 0;
    int y = 0;
};
struct Hidden {};

// Shared by the three Log handlers below; the signal test clears it first, so entries from an
// earlier run never reach its comparison.
std::vector<std::string> signalLog;

// Each handler reads Position's x through get, so it needs the component to be attached when its
// signal fires, on destroy as well.
void LogConstruct(entt::registry& registry, entt::entity entity) {
    signalLog.push_back("construct " + std::to_string(registry.get<Position>(entity).x));
}
void LogUpdate(entt::registry& registry, entt::entity entity) {
    signalLog.push_back("update " + std::to_string(registry.get<Position>(entity).x));
}
void LogDestroy(entt::registry& registry, entt::entity entity) {
    signalLog.push_back("destroy " + std::to_string(registry.get<Position>(entity).x));
}

TEST(EnttBasics, ComponentsCanBeAddedReadChangedAndRemoved) {
    entt::registry registry;
    const entt::entity entity = registry.create();
    registry.emplace<Position>(entity, 1, 2);
    registry.emplace<Hidden>(entity);
    // With the arguments 3u and 7 the vector is built as three copies of 7, which is why the check
    // below expects {7, 7, 7}.
    registry.emplace<std::vector<int>>(entity, 3u, 7);

    EXPECT_TRUE((registry.all_of<Position, Hidden>(entity)));
    auto [position, values] = registry.get<Position, std::vector<int>>(entity);
    EXPECT_EQ(position.y, 2);
    EXPECT_EQ(values, (std::vector<int>{7, 7, 7}));

    // patch edits the stored Position in place through the lambda; replace below builds a fresh
    // Position from 8 and 9 instead.
    registry.patch<Position>(entity, [](Position& p) { p.x = 5; });
    EXPECT_EQ(registry.get<Position>(entity).x, 5);
    registry.replace<Position>(entity, 8, 9);
    EXPECT_EQ(registry.get<Position>(entity).y, 9);

    // remove returns how many of the listed components were present: 2 the first time, 0 once both
    // are gone.
    EXPECT_EQ((registry.remove<Position, Hidden>(entity)), 2u);
    EXPECT_EQ((registry.remove<Position, Hidden>(entity)), 0u);
    EXPECT_EQ(registry.try_get<Position>(entity), nullptr);
    EXPECT_FALSE((registry.any_of<Position, Hidden>(entity)));
    EXPECT_THROW(registry.get<Position>(entity), std::logic_error);
}

TEST(EnttBasics, SignalsFireAroundTheChange) {
    signalLog.clear();
    entt::registry registry;
    registry.on_construct<Position>().connect<&LogConstruct>();
    registry.on_update<Position>().connect<&LogUpdate>();
    registry.on_destroy<Position>().connect<&LogDestroy>();
    const entt::entity entity = registry.create();
    registry.emplace<Position>(entity, 1);
    registry.patch<Position>(entity, [](Position& p) { p.x = 2; });
    registry.destroy(entity);
    // destroy logs x as 2, so the destruction handler still sees the patched component before it
    // goes.
    EXPECT_EQ(signalLog, (std::vector<std::string>{"construct 1", "update 2", "destroy 2"}));
}

TEST(EnttBasics, ViewYieldsNewestFirst) {
    entt::registry registry;
    std::vector<entt::entity> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(registry.create());
        registry.emplace<Position>(made.back(), i);
    }
    registry.emplace<Hidden>(made[1]);
    std::vector<entt::entity> seen;
    // made[1] carries Hidden and is dropped by the exclude filter; the others come newest first,
    // made[2] then made[0].
    for (auto entity : registry.view<Position>(entt::exclude<Hidden>)) seen.push_back(entity);
    EXPECT_EQ(seen, (std::vector<entt::entity>{made[2], made[0]}));
    EXPECT_EQ(registry.view<Position>().size(), 3u);
    EXPECT_EQ(registry.view<Position>().front(), made[2]);
}

TEST(EnttBasics, DestroyedSlotsComeBackWithANewVersion) {
    entt::registry registry;
    const entt::entity first = registry.create();
    registry.destroy(first);
    const entt::entity again = registry.create();
    EXPECT_EQ(entt::to_entity(again), entt::to_entity(first));
    // The new entity keeps the destroyed one's index but carries version 1, so the old handle no
    // longer counts as valid.
    EXPECT_EQ(entt::to_version(again), 1u);
    EXPECT_FALSE(registry.valid(first));
    EXPECT_TRUE(registry.valid(again));
}

// Stores the event value as an int context variable, overwriting any earlier value.
void RememberEvent(entt::registry& registry, const int& value) { registry.ctx().insert_or_assign(value); }

TEST(EnttBasics, ContextAndDispatcher) {
    entt::registry registry;
    auto& dispatcher = registry.ctx().emplace<entt::dispatcher>();
    // The registry is bound as the payload, so the dispatcher calls RememberEvent(registry, event)
    // for each int it triggers.
    dispatcher.sink<int>().connect<&RememberEvent>(registry);
    dispatcher.trigger(7);
    EXPECT_EQ(registry.ctx().get<int>(), 7);
    // The context can also hold a move-only value such as a unique_ptr.
    registry.ctx().emplace<std::unique_ptr<int>>(std::make_unique<int>(3));
    EXPECT_EQ(*registry.ctx().get<std::unique_ptr<int>>(), 3);
    EXPECT_TRUE(registry.ctx().erase<int>());
    EXPECT_EQ(registry.ctx().find<int>(), nullptr);
}

TEST(EnttBasics, OwningGroupSortsItsMembers) {
    entt::registry registry;
    for (int x : {3, 1, 2}) {
        const entt::entity entity = registry.create();
        registry.emplace<Position>(entity, x);
        registry.emplace<std::string>(entity, std::to_string(x));
    }
    // An owning group over Position and std::string; sorting by Position also has to reorder the
    // strings, which the "123" check proves.
    auto group = registry.group<Position, std::string>(entt::get<>, entt::exclude<Hidden>);
    group.sort<Position>([](const Position& lhs, const Position& rhs) { return lhs.x < rhs.x; });
    std::string order;
    for (auto [entity, position, text] : group.each()) order += text;
    EXPECT_EQ(order, "123");
}

}  // namespace
