// Context variables and the dispatcher kept in them.
#include <gtest/gtest.h>

#include <entt/entt.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

// Filled by Witness destructors in the order the real objects die; each test that reads it clears
// it first.
std::vector<std::string> lifetimes;

// Says when the real object (not a moved-from shell) goes.
struct Witness {
    // The name is held through a unique_ptr, so a moved-from Witness has a null name and its
    // destructor records nothing.
    explicit Witness(std::string name) : name{std::make_unique<std::string>(std::move(name))} {}
    Witness(Witness&&) = default;
    Witness& operator=(Witness&&) = default;
    ~Witness() {
        if (name) lifetimes.push_back(*name);
    }
    std::unique_ptr<std::string> name;
};

struct Settings {
    // The default of 5 shows up again when a value is built with no arguments after erase.
    int volume = 5;
    std::string name;
};

TEST(EnttContext, ValuesOutliveEveryStorage) {
    lifetimes.clear();
    {
        entt::registry registry;
        // The emplace arguments are forwarded to Witness's explicit constructor.
        registry.ctx().emplace<Witness>("context");
        const entt::entity entity = registry.create();
        registry.emplace<Witness>(entity, "component");
        registry.emplace<std::shared_ptr<int>>(entity, std::make_shared<int>(1));
        // Clearing an unrelated storage releases the shared_ptr but neither Witness.
        registry.clear<std::shared_ptr<int>>();
        EXPECT_TRUE(lifetimes.empty());
    }
    // When the registry is destroyed the component storage goes before the context value.
    EXPECT_EQ(lifetimes, (std::vector<std::string>{"component", "context"}));
}

TEST(EnttContext, ClearingTheRegistryLeavesTheContextAlone) {
    entt::registry registry;
    // Aggregate initialization: volume becomes 7 and name stays empty.
    registry.ctx().emplace<Settings>(7);
    registry.emplace<int>(registry.create(), 1);
    registry.clear();
    EXPECT_EQ(registry.ctx().get<Settings>().volume, 7);
}

TEST(EnttContext, EmplaceKeepsAnExistingValueAndInsertOrAssignReplacesItInPlace) {
    entt::registry registry;
    auto& context = registry.ctx();
    EXPECT_FALSE(context.contains<Settings>());
    Settings& made = context.emplace<Settings>(3, "first");
    // A second emplace of a type already present returns the existing object and drops its
    // arguments, so volume stays 3.
    Settings& again = context.emplace<Settings>(9, "second");
    EXPECT_EQ(&made, &again);
    EXPECT_EQ(again.volume, 3);

    // Assigns into the existing object rather than building a new one, so the reference from the
    // first emplace sees "third" and volume 8.
    Settings& assigned = context.insert_or_assign(Settings{8, "third"});
    EXPECT_EQ(&assigned, &made);
    EXPECT_EQ(made.name, "third");
    // The stored type is deduced from the argument, here double.
    EXPECT_EQ(context.insert_or_assign(2.5), 2.5);  // a new type is inserted
    EXPECT_DOUBLE_EQ(context.get<double>(), 2.5);

    // Addresses stay put however many other values arrive.
    for (int i = 0; i < 50; ++i) context.insert_or_assign(std::vector<int>(static_cast<std::size_t>(i)));
    context.emplace<std::string>("x");
    // Fifty vector values and a string have been added since, and Settings is still at the same
    // address.
    EXPECT_EQ(context.find<Settings>(), &made);
    const auto& constContext = std::as_const(registry).ctx();
    // The const context finds the same object; find returns null for a type never stored.
    EXPECT_EQ(constContext.find<Settings>(), &made);
    EXPECT_EQ(constContext.get<Settings>().volume, 8);
    EXPECT_EQ(constContext.find<float>(), nullptr);

    // erase reports whether a value was there, so the second call returns false.
    EXPECT_TRUE(context.erase<Settings>());
    EXPECT_FALSE(context.erase<Settings>());
    EXPECT_FALSE(context.contains<Settings>());
    EXPECT_EQ(context.find<Settings>(), nullptr);
    EXPECT_EQ(context.emplace<Settings>().volume, 5);  // a fresh value after erase
}

TEST(EnttContext, MoveOnlyAndImmovableValues) {
    lifetimes.clear();
    entt::registry registry;
    auto& context = registry.ctx();
    auto& pointer = context.emplace<std::unique_ptr<int>>(std::make_unique<int>(4));
    EXPECT_EQ(*context.get<std::unique_ptr<int>>(), 4);
    // Assigned into the existing unique_ptr, so the earlier reference now sees 6.
    context.insert_or_assign(std::make_unique<int>(6));
    EXPECT_EQ(&pointer, &context.get<std::unique_ptr<int>>());
    EXPECT_EQ(*pointer, 6);

    context.emplace<Witness>("old");
    context.insert_or_assign(Witness{"new"});  // assigned: "old" is released without a witness
    EXPECT_EQ(*context.get<Witness>().name, "new");
    EXPECT_TRUE(lifetimes.empty());
    context.erase<Witness>();
    // Only erase destroys the stored Witness, whose name is now "new"; the temporary passed in was
    // moved from and recorded nothing.
    EXPECT_EQ(lifetimes, std::vector<std::string>{"new"});

    // The dispatcher can be neither copied nor moved; it is built in place.
    entt::dispatcher& dispatcher = context.emplace<entt::dispatcher>();
    // entt::dispatcher names basic_dispatcher<>, so both spellings reach the same context entry.
    EXPECT_EQ(&dispatcher, &context.get<entt::basic_dispatcher<>>());
}

// ---- Dispatcher ----

struct Play {
    // The default level 1 is what trigger<Play>() delivers, since it builds the event with no
    // arguments.
    int level = 1;
};
struct Quit {};

// Bound to a registry when connected; each call records the level in the context and creates one
// entity carrying a copy of the event, so the Play view counts the calls.
void StartGame(entt::registry& registry, const Play& event) {
    registry.ctx().insert_or_assign(std::string("playing level ") + std::to_string(event.level));
    registry.emplace<Play>(registry.create(), event);
}
int freeQuits = 0;
// A free handler with no bound instance; the counter is global and reset by its test.
void CountQuit(Quit&) { ++freeQuits; }

struct Listener {
    void OnPlay(Play& event) {
        levels.push_back(event.level);
        event.level = 100;  // handlers see the one event object
    }
    std::vector<int> levels;
};

TEST(EnttDispatcher, TriggerRunsHandlersBoundToTheRegistryBeforeReturning) {
    entt::registry registry;
    auto& dispatcher = registry.ctx().emplace<entt::dispatcher>();
    dispatcher.sink<Play>().connect<&StartGame>(registry);
    dispatcher.sink<Play>().connect<&StartGame>(registry);  // replaces, never doubles

    // trigger calls the handlers at once, so their effects are visible when it returns.
    dispatcher.trigger(Play{3});
    EXPECT_EQ(registry.ctx().get<std::string>(), "playing level 3");
    EXPECT_EQ(registry.view<Play>().size(), 1u);

    dispatcher.trigger<Play>();
    EXPECT_EQ(registry.ctx().get<std::string>(), "playing level 1");
    EXPECT_EQ(registry.view<Play>().size(), 2u);

    dispatcher.sink<Play>().disconnect<&StartGame>(registry);
    dispatcher.trigger(Play{5});
    // After disconnect the event reaches no handler and the view stays at 2.
    EXPECT_EQ(registry.view<Play>().size(), 2u);
}

TEST(EnttDispatcher, HandlersOfOneEventTypeDoNotHearAnother) {
    freeQuits = 0;
    entt::dispatcher dispatcher;
    Listener listener;
    dispatcher.sink<Quit>().connect<&CountQuit>();
    dispatcher.sink<Play>().connect<&Listener::OnPlay>(listener);
    dispatcher.trigger(Quit{});
    dispatcher.trigger(Quit{});
    EXPECT_EQ(freeQuits, 2);
    EXPECT_TRUE(listener.levels.empty());

    Play play{4};
    // The moved event reaches OnPlay with level 4, the value it records.
    dispatcher.trigger(std::move(play));
    EXPECT_EQ(listener.levels, std::vector<int>{4});
    dispatcher.sink<Quit>().disconnect<&CountQuit>();
    // After disconnecting, a default Quit reaches nobody and the count stays 2.
    dispatcher.trigger<Quit>();
    EXPECT_EQ(freeQuits, 2);

    // Triggering a type nobody listens to is fine.
    dispatcher.trigger(3.5);
}

// Two registries bound to the same handler are two connections.
TEST(EnttDispatcher, TheBoundInstanceIsPartOfTheConnection) {
    entt::registry first;
    entt::registry second;
    entt::dispatcher dispatcher;
    dispatcher.sink<Play>().connect<&StartGame>(first);
    // Same function, another bound registry: this adds a second connection instead of replacing
    // the first.
    dispatcher.sink<Play>().connect<&StartGame>(second);
    dispatcher.trigger(Play{2});
    EXPECT_EQ(first.view<Play>().size(), 1u);
    EXPECT_EQ(second.view<Play>().size(), 1u);
    dispatcher.sink<Play>().disconnect<&StartGame>(first);
    dispatcher.trigger(Play{2});
    EXPECT_EQ(first.view<Play>().size(), 1u);
    // Only the first registry's connection is gone, so only the second registry grows.
    EXPECT_EQ(second.view<Play>().size(), 2u);
}

}  // namespace
