// Construction, update and destruction signals: when they fire, what handlers see, and what
// handlers may do.
#include <gtest/gtest.h>

#include <entt/entt.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/allocation_counter.h"

namespace {

struct Health {
    int points = 0;
};
struct Armor {
    int points = 0;
};
// An empty tag type, used to show that tag components fire the same three signals as data
// components.
struct Marked {};

// Shared log for every handler in this file; each test clears it right before the step it checks,
// so only that step's signals are compared.
std::vector<std::string> journal;

// Uses try_get, so a handler reports "none" instead of throwing when Health is absent; the journal
// text therefore records the component's value at the moment its signal fires.
std::string Describe(entt::registry& registry, entt::entity entity) {
    const Health* health = registry.try_get<Health>(entity);
    return health ? std::to_string(health->points) : std::string("none");
}

void HealthBuilt(entt::registry& registry, entt::entity entity) {
    journal.push_back("built " + Describe(registry, entity));
}
void HealthChanged(entt::registry& registry, entt::entity entity) {
    journal.push_back("changed " + Describe(registry, entity));
}
void HealthGoing(entt::registry& registry, entt::entity entity) {
    // Appends " held" or " gone" to show whether Health was still attached while the destruction
    // signal ran.
    journal.push_back("going " + Describe(registry, entity) + (registry.all_of<Health>(entity) ? " held" : " gone"));
}
void MarkedBuilt(entt::registry&, entt::entity) { journal.push_back("marked built"); }
void MarkedChanged(entt::registry&, entt::entity) { journal.push_back("marked changed"); }
void MarkedGoing(entt::registry& registry, entt::entity entity) {
    journal.push_back(std::string("marked going") + (registry.all_of<Marked>(entity) ? " held" : " gone"));
}
void FirstHandler(entt::registry&, entt::entity) { journal.push_back("first"); }
void SecondHandler(entt::registry&, entt::entity) { journal.push_back("second"); }

// Wires all six journal handlers; the fixture and every table case call it, so each registry logs
// signals for both Health and Marked.
void ConnectJournal(entt::registry& registry) {
    registry.on_construct<Health>().connect<&HealthBuilt>();
    registry.on_update<Health>().connect<&HealthChanged>();
    registry.on_destroy<Health>().connect<&HealthGoing>();
    registry.on_construct<Marked>().connect<&MarkedBuilt>();
    registry.on_update<Marked>().connect<&MarkedChanged>();
    registry.on_destroy<Marked>().connect<&MarkedGoing>();
}

class EnttSignalTest : public ::testing::Test {
protected:
    // The journal is cleared before connecting, so nothing from an earlier test shows up; the
    // fixture entity starts with no components.
    void SetUp() override {
        journal.clear();
        ConnectJournal(registry);
        entity = registry.create();
    }

    entt::registry registry;
    entt::entity entity{};
};

TEST_F(EnttSignalTest, EachOperationFiresItsSignalWithTheComponentInTheRightState) {
    using Step = std::function<void(entt::registry&, entt::entity)>;
    // One table row: prepare sets the subject up before the journal is cleared, and act is the
    // single operation whose signals must equal expected.
    struct Case {
        const char* name;
        Step prepare;
        Step act;
        std::vector<std::string> expected;
    };
    // Gives the subject Health 5, the value that the update and destroy expectations start from.
    const auto withHealth = [](entt::registry& r, entt::entity e) { r.emplace<Health>(e, 5); };
    const auto nothing = [](entt::registry&, entt::entity) {};
    const Case cases[] = {
        {"emplace: after it is in place",
         nothing,
         [](entt::registry& r, entt::entity e) { r.emplace<Health>(e, 3); },
         {"built 3"}},
        {"patch: after the change",
         withHealth,
         [](entt::registry& r, entt::entity e) { r.patch<Health>(e, [](Health& h) { h.points = 9; }); },
         {"changed 9"}},
        {"patch with several functions, in order",
         withHealth,
         [](entt::registry& r, entt::entity e) {
             // The functions run in the order given: 5 * 2 = 10, then + 1 = 11, and the single
             // update signal sees 11.
             r.patch<Health>(
                 e, [](Health& h) { h.points *= 2; }, [](Health& h) { h.points += 1; });
         },
         {"changed 11"}},
        {"patch without functions",
         withHealth,
         [](entt::registry& r, entt::entity e) { r.patch<Health>(e); },
         {"changed 5"}},
        {"replace", withHealth, [](entt::registry& r, entt::entity e) { r.replace<Health>(e, 7); }, {"changed 7"}},
        {"emplace_or_replace on an absent component",
         nothing,
         [](entt::registry& r, entt::entity e) { r.emplace_or_replace<Health>(e, 4); },
         {"built 4"}},
        {"emplace_or_replace on a present component",
         withHealth,
         [](entt::registry& r, entt::entity e) { r.emplace_or_replace<Health>(e, 6); },
         {"changed 6"}},
        {"remove: before it goes",
         withHealth,
         [](entt::registry& r, entt::entity e) { r.remove<Health>(e); },
         {"going 5 held"}},
        {"remove of an absent component: nothing",
         nothing,
         [](entt::registry& r, entt::entity e) { r.remove<Health>(e); },
         {}},
        {"erase", withHealth, [](entt::registry& r, entt::entity e) { r.erase<Health>(e); }, {"going 5 held"}},
        {"destroy", withHealth, [](entt::registry& r, entt::entity e) { r.destroy(e); }, {"going 5 held"}},
        {"clear of the type", withHealth, [](entt::registry& r, entt::entity) { r.clear<Health>(); }, {"going 5 held"}},
        {"clear of everything", withHealth, [](entt::registry& r, entt::entity) { r.clear(); }, {"going 5 held"}},
        {"tag emplace", nothing, [](entt::registry& r, entt::entity e) { r.emplace<Marked>(e); }, {"marked built"}},
        {"tag patch",
         [](entt::registry& r, entt::entity e) { r.emplace<Marked>(e); },
         [](entt::registry& r, entt::entity e) { r.patch<Marked>(e); },
         {"marked changed"}},
        {"tag emplace_or_replace twice",
         nothing,
         [](entt::registry& r, entt::entity e) {
             // The first call finds no Marked and constructs it; the second finds it and replaces
             // it, so construct fires and then update.
             r.emplace_or_replace<Marked>(e);
             r.emplace_or_replace<Marked>(e);
         },
         {"marked built", "marked changed"}},
        {"tag remove",
         [](entt::registry& r, entt::entity e) { r.emplace<Marked>(e); },
         [](entt::registry& r, entt::entity e) { r.remove<Marked>(e); },
         {"marked going held"}},
    };
    // Every case gets a new registry with its own connections, so storages and signals from one
    // case cannot affect the next.
    for (const Case& c : cases) {
        entt::registry fresh;
        ConnectJournal(fresh);
        fresh.create();  // the subject is not the only entity
        const entt::entity subject = fresh.create();
        c.prepare(fresh, subject);
        // Cleared after prepare, so signals raised while setting up, such as "built 5", are left
        // out of the comparison.
        journal.clear();
        c.act(fresh, subject);
        EXPECT_EQ(journal, c.expected) << c.name;
    }
}

// The handler saw Health as held; this test shows that once remove returns, both the entity and
// the storage have lost it.
TEST_F(EnttSignalTest, ComponentIsGoneOnlyAfterTheDestructionHandlersReturn) {
    registry.emplace<Health>(entity, 2);
    registry.remove<Health>(entity);
    EXPECT_FALSE(registry.all_of<Health>(entity));
    EXPECT_EQ(registry.storage<Health>().size(), 0u);
}

TEST_F(EnttSignalTest, DestroyRemovesComponentsFromTheNewestStorageToTheOldest) {
    // Storages so far: Health, Marked (created by SetUp's connects); Armor comes third.
    registry.on_destroy<Armor>().connect<&FirstHandler>();
    registry.emplace<Armor>(entity);
    registry.emplace<Marked>(entity);
    registry.emplace<Health>(entity, 1);
    journal.clear();
    // The journal expects Armor's handler first, then Marked, then Health: the reverse of the
    // order the storages were created, not the order the components were emplaced.
    registry.destroy(entity);
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "marked going held", "going 1 held"}));
}

TEST_F(EnttSignalTest, ConnectingAgainReplacesTheEarlierConnection) {
    entt::registry other;
    other.on_construct<Armor>().connect<&FirstHandler>();
    // Connecting the same free function again leaves a single connection, so the emplace below
    // logs "first" only once.
    other.on_construct<Armor>().connect<&FirstHandler>();
    other.on_construct<Armor>().connect<&FirstHandler>();
    journal.clear();
    other.emplace<Armor>(other.create());
    EXPECT_EQ(journal, std::vector<std::string>{"first"});
}

TEST_F(EnttSignalTest, HandlersRunFromTheLastConnectedToTheFirst) {
    entt::registry other;
    other.on_construct<Armor>().connect<&FirstHandler>();
    other.on_construct<Armor>().connect<&SecondHandler>();
    journal.clear();
    other.emplace<Armor>(other.create());
    // The handler connected later runs first.
    EXPECT_EQ(journal, (std::vector<std::string>{"second", "first"}));

    // Reconnecting moves a handler to the end of the list.
    other.on_construct<Armor>().connect<&FirstHandler>();
    journal.clear();
    other.emplace<Armor>(other.create());
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "second"}));
}

TEST_F(EnttSignalTest, DisconnectStopsOnlyThatHandler) {
    entt::registry other;
    other.on_update<Armor>().connect<&FirstHandler>();
    other.on_update<Armor>().connect<&SecondHandler>();
    other.on_update<Armor>().disconnect<&FirstHandler>();
    other.on_update<Armor>().disconnect<&FirstHandler>();  // a second disconnect is harmless
    const entt::entity subject = other.create();
    other.emplace<Armor>(subject);
    journal.clear();
    other.patch<Armor>(subject);
    EXPECT_EQ(journal, std::vector<std::string>{"second"});
}

// Runs first (connected last): unhooks FirstHandler and itself, hooks SecondHandler, and
// publishes the same signal again from inside.
void Rewire(entt::registry& registry, entt::entity entity) {
    journal.push_back("rewire");
    registry.on_update<Armor>().disconnect<&FirstHandler>();
    registry.on_update<Armor>().disconnect<&Rewire>();
    registry.on_update<Armor>().connect<&SecondHandler>();
    // This nested patch publishes with a list that now holds only SecondHandler, so "second" is
    // logged before the outer publish goes on to FirstHandler.
    registry.patch<Armor>(entity);
}

TEST_F(EnttSignalTest, APublishCallsTheHandlersConnectedWhenItBegan) {
    entt::registry other;
    other.on_update<Armor>().connect<&FirstHandler>();
    other.on_update<Armor>().connect<&Rewire>();
    const entt::entity subject = other.create();
    other.emplace<Armor>(subject);
    journal.clear();
    other.patch<Armor>(subject);
    // The inner publish sees the rewired list; the outer one still reaches FirstHandler.
    EXPECT_EQ(journal, (std::vector<std::string>{"rewire", "second", "first"}));
    journal.clear();
    // After the rewiring, FirstHandler and Rewire stay disconnected; only SecondHandler is left.
    other.patch<Armor>(subject);
    EXPECT_EQ(journal, std::vector<std::string>{"second"});
}

// Call counter for the allocation test, reset to zero just before the measured loop.
int calls = 0;
void CountCall(entt::registry&, entt::entity) { ++calls; }
// Publishes Health's update from inside Armor's update, so each Armor patch gives three calls:
// CountCall for Armor, this handler, and CountCall for Health.
void CountAndPatchHealth(entt::registry& registry, entt::entity entity) {
    ++calls;
    registry.patch<Health>(entity);
}

TEST_F(EnttSignalTest, PublishingAllocatesNothing) {
    entt::registry other;
    other.on_update<Armor>().connect<&CountCall>();
    other.on_update<Armor>().connect<&CountAndPatchHealth>();
    other.on_update<Health>().connect<&CountCall>();
    const entt::entity subject = other.create();
    other.emplace<Armor>(subject);
    other.emplace<Health>(subject);

    calls = 0;
    // Only allocations on this thread are counted, and every connection and storage already exists
    // before the count starts; ten patches times three calls gives the expected 30.
    const std::uint64_t before = testsupport::AllocationsOnThisThread();
    for (int i = 0; i < 10; ++i) other.patch<Armor>(subject);
    EXPECT_EQ(testsupport::AllocationsOnThisThread() - before, 0u);
    EXPECT_EQ(calls, 30);
}

// ---- Handlers that change the registry ----

void ArmorFollowsHealth(entt::registry& registry, entt::entity entity) {
    // get<Health> works here because the construction signal fires once Health is in place; the
    // nested emplace fires Armor's own construct signal, which is why "armor built 8" sits between
    // "armor in" and "armor out".
    journal.push_back("armor in");
    registry.emplace<Armor>(entity, registry.get<Health>(entity).points);
    journal.push_back("armor out");
}
void LogArmorBuilt(entt::registry& registry, entt::entity entity) {
    journal.push_back("armor built " + std::to_string(registry.get<Armor>(entity).points));
}
// Removes Armor from inside Health's destruction handler, so Armor's destroy signal fires nested
// within Health's.
void ArmorLeavesWithHealth(entt::registry& registry, entt::entity entity) { registry.remove<Armor>(entity); }
void LogArmorGoing(entt::registry&, entt::entity) { journal.push_back("armor going"); }

TEST(EnttSignalNesting, HandlersMayAddAndRemoveOtherComponentsWithNestedSignals) {
    journal.clear();
    entt::registry registry;
    registry.on_construct<Health>().connect<&ArmorFollowsHealth>();
    registry.on_construct<Armor>().connect<&LogArmorBuilt>();
    registry.on_destroy<Health>().connect<&ArmorLeavesWithHealth>();
    registry.on_destroy<Armor>().connect<&LogArmorGoing>();
    const entt::entity entity = registry.create();

    // emplace still returns the new Health with its value even though handlers changed the
    // registry during the call.
    EXPECT_EQ(registry.emplace<Health>(entity, 8).points, 8);
    EXPECT_EQ(journal, (std::vector<std::string>{"armor in", "armor built 8", "armor out"}));
    EXPECT_EQ(registry.get<Armor>(entity).points, 8);

    journal.clear();
    registry.remove<Health>(entity);
    EXPECT_EQ(journal, std::vector<std::string>{"armor going"});
    EXPECT_FALSE((registry.any_of<Health, Armor>(entity)));
}

void DestroyTheTarget(entt::registry& registry, entt::entity entity) {
    // The target's identifier was stored as Health's points, and the cast turns it back into a
    // handle, so one entity's destruction destroys another.
    registry.destroy(static_cast<entt::entity>(registry.get<Health>(entity).points));
}

TEST(EnttSignalNesting, DestructionHandlerMayDestroyAnotherEntity) {
    entt::registry registry;
    registry.on_destroy<Health>().connect<&DestroyTheTarget>();
    const entt::entity target = registry.create();
    registry.emplace<Armor>(target, 1);
    const entt::entity owner = registry.create();
    registry.emplace<Health>(owner, static_cast<int>(entt::to_integral(target)));
    registry.destroy(owner);
    EXPECT_FALSE(registry.valid(owner));
    EXPECT_FALSE(registry.valid(target));
    EXPECT_TRUE(registry.storage<Armor>().empty());
    EXPECT_TRUE(registry.storage<Health>().empty());
}

void RemoveItself(entt::registry& registry, entt::entity entity) {
    journal.push_back("going");
    // A second remove from within Health's own destruction handler finds nothing to do and returns
    // 0, and Health is still attached while the handler runs; the outer remove then completes and
    // returns 1.
    EXPECT_EQ(registry.remove<Health>(entity), 0u);
    EXPECT_TRUE(registry.all_of<Health>(entity));
}
void DestroyItsEntity(entt::registry& registry, entt::entity entity) {
    journal.push_back("armor going");
    // Destroys the whole entity from within Armor's removal; the test checks that Health's handler
    // then runs exactly once and both storages end up empty.
    registry.destroy(entity);
}

TEST(EnttSignalNesting, DestructionHandlerRemovingItsOwnComponentAgainDoesNotRecurse) {
    journal.clear();
    entt::registry registry;
    registry.on_destroy<Health>().connect<&RemoveItself>();
    const entt::entity entity = registry.create();
    registry.emplace<Health>(entity);
    EXPECT_EQ(registry.remove<Health>(entity), 1u);
    EXPECT_FALSE(registry.all_of<Health>(entity));
    EXPECT_EQ(journal, std::vector<std::string>{"going"});
}

TEST(EnttSignalNesting, DestructionHandlerDestroyingItsOwnEntityFinishesTheJobOnce) {
    journal.clear();
    entt::registry registry;
    registry.on_destroy<Armor>().connect<&DestroyItsEntity>();
    registry.on_destroy<Health>().connect<&HealthGoing>();
    const entt::entity entity = registry.create();
    registry.emplace<Health>(entity, 3);
    registry.emplace<Armor>(entity);
    registry.remove<Armor>(entity);
    EXPECT_FALSE(registry.valid(entity));
    EXPECT_EQ(journal, (std::vector<std::string>{"armor going", "going 3 held"}));
    EXPECT_TRUE(registry.storage<Armor>().empty());
    EXPECT_TRUE(registry.storage<Health>().empty());
    EXPECT_EQ(entt::to_integral(registry.create()), 0x00100000u);
}

// Runs while Health is being removed, after the Armor storage has already been passed over; the
// test shows that the added Armor is still removed with the entity and fires its destroy signal
// once.
void ArmorOnTheWayOut(entt::registry& registry, entt::entity entity) { registry.emplace_or_replace<Armor>(entity, 1); }

TEST(EnttSignalNesting, ComponentAddedToAnEntityBeingDestroyedGoesWithIt) {
    journal.clear();
    entt::registry registry;
    // Health is the older storage, so its sweep comes after Armor's.
    registry.on_destroy<Health>().connect<&ArmorOnTheWayOut>();
    registry.on_destroy<Armor>().connect<&LogArmorGoing>();
    const entt::entity entity = registry.create();
    registry.emplace<Health>(entity);
    registry.destroy(entity);
    EXPECT_EQ(journal, std::vector<std::string>{"armor going"});
    EXPECT_TRUE(registry.storage<Armor>().empty());
    // The slot is reused cleanly: the new entity has nothing.
    const entt::entity reused = registry.create();
    // The recycled entity must not inherit the Armor added during the destruction, nor Health.
    EXPECT_FALSE((registry.any_of<Health, Armor>(reused)));
    EXPECT_TRUE(registry.view<Armor>().empty());
}

// ---- Misuse fails loudly ----

TEST(EnttMisuse, MistakesThrowInsteadOfCorruptingStorage) {
    // Each case misuses the registry once; the loop checks for std::logic_error and that the
    // entity's Health 4 is untouched.
    struct Case {
        const char* name;
        std::function<void(entt::registry&, entt::entity)> misuse;
    };
    // Every case runs against an entity that already holds Health 4, which is why emplace<Health>
    // counts as emplacing twice, and the checks below require erase<Health, Armor> to leave Health
    // in place.
    const Case cases[] = {
        {"emplace twice", [](entt::registry& r, entt::entity e) { r.emplace<Health>(e); }},
        {"get of a missing component", [](entt::registry& r, entt::entity e) { r.get<Armor>(e); }},
        {"get of a missing component, const",
         [](entt::registry& r, entt::entity e) { std::as_const(r).get<Marked>(e); }},
        {"patch of a missing component", [](entt::registry& r, entt::entity e) { r.patch<Armor>(e); }},
        {"replace of a missing component", [](entt::registry& r, entt::entity e) { r.replace<Armor>(e, 1); }},
        {"erase of a missing component", [](entt::registry& r, entt::entity e) { r.erase<Health, Armor>(e); }},
        {"emplace on a destroyed entity",
         [](entt::registry& r, entt::entity) {
             const entt::entity gone = r.create();
             r.destroy(gone);
             r.emplace<Armor>(gone);
         }},
        {"destroy twice",
         [](entt::registry& r, entt::entity) {
             const entt::entity gone = r.create();
             r.destroy(gone);
             r.destroy(gone);
         }},
        {"destroy null", [](entt::registry& r, entt::entity) { r.destroy(entt::null); }},
        {"missing context variable", [](entt::registry& r, entt::entity) { r.ctx().get<Armor>(); }},
    };
    // A new registry for each case, so a throw that left one registry half-changed cannot spill
    // into the next case.
    for (const Case& c : cases) {
        entt::registry registry;
        const entt::entity entity = registry.create();
        registry.emplace<Health>(entity, 4);
        EXPECT_THROW(c.misuse(registry, entity), std::logic_error) << c.name;
        // Whatever was there is untouched.
        EXPECT_EQ(registry.get<Health>(entity).points, 4) << c.name;
        EXPECT_EQ(registry.storage<Health>().size(), 1u) << c.name;
        EXPECT_FALSE(registry.all_of<Armor>(entity)) << c.name;
    }
}

}  // namespace
