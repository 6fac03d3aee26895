// Entity identifiers: 20-bit index, 12-bit version, recycling and the null value.
#include <gtest/gtest.h>

#include <entt/entt.hpp>

#include <cstdint>
#include <vector>

namespace {

// Builds an identifier straight from its 32 bits, with no registry involved.
entt::entity FromBits(std::uint32_t bits) { return static_cast<entt::entity>(bits); }

TEST(EnttEntity, IdentifierSplitsIntoIndexAndVersion) {
    struct Case {
        std::uint32_t bits;
        std::uint32_t index;
        std::uint16_t version;
    };
    // The bits are the version shifted up 20 places, ORed with the index: 0x12345678 splits into
    // index 0x45678 (low 20 bits) and version 0x123 (top 12 bits).
    const Case cases[] = {
        {0x00000000u, 0u, 0u},           {0x00000005u, 5u, 0u},     {0x00100005u, 5u, 1u},
        {0x000FFFFFu, 0xFFFFFu, 0u},     {0xFFE00001u, 1u, 0xFFEu}, {0xFFFFFFFFu, 0xFFFFFu, 0xFFFu},
        {0x12345678u, 0x45678u, 0x123u},
    };
    for (const Case& c : cases) {
        const entt::entity value = FromBits(c.bits);
        EXPECT_EQ(entt::to_integral(value), c.bits);
        EXPECT_EQ(entt::to_entity(value), c.index) << std::hex << c.bits;
        EXPECT_EQ(entt::to_version(value), c.version) << std::hex << c.bits;
    }
}

TEST(EnttEntity, NullHasAllBitsSetAndComparesByIndexOnly) {
    EXPECT_EQ(entt::to_integral(entt::entity{entt::null}), 0xFFFFFFFFu);
    const entt::entity fromNull = entt::null;
    EXPECT_TRUE(fromNull == entt::null);
    EXPECT_TRUE(entt::null == fromNull);
    // Any version on the all-ones index is null; any other index is not, whatever its version.
    EXPECT_TRUE(FromBits(0x000FFFFFu) == entt::null);
    EXPECT_TRUE(FromBits(0x123FFFFFu) == entt::null);
    EXPECT_FALSE(FromBits(0xFFF00000u) == entt::null);
    EXPECT_TRUE(FromBits(0xFFFFFFFEu) != entt::null);
    // The default value has all bits zero, index 0, so it is not null.
    EXPECT_TRUE(entt::entity{} != entt::null);

    entt::registry registry;
    // Null is never a valid entity, and the first created one differs from it.
    EXPECT_FALSE(registry.valid(entt::null));
    const entt::entity first = registry.create();
    EXPECT_NE(first, entt::null);
}

TEST(EnttEntity, CreateCountsUpFromZero) {
    entt::registry registry;
    for (std::uint32_t expected = 0; expected < 5; ++expected) {
        // A new registry hands out indices 0, 1, 2, ... at version 0, so each integer equals its
        // index.
        EXPECT_EQ(entt::to_integral(registry.create()), expected);
    }
}

TEST(EnttEntity, DestroyBumpsTheVersionAndInvalidatesTheOldHandle) {
    entt::registry registry;
    registry.create();
    const entt::entity entity = registry.create();
    EXPECT_TRUE(registry.valid(entity));
    // destroy returns the version the slot will carry next, here 1.
    EXPECT_EQ(registry.destroy(entity), 1u);
    EXPECT_FALSE(registry.valid(entity));
    const entt::entity recycled = registry.create();
    // The freed slot 1 is reused at version 1: 1 | 1 << 20 = 0x00100001.
    EXPECT_EQ(entt::to_integral(recycled), 0x00100001u);
    EXPECT_TRUE(registry.valid(recycled));
    EXPECT_FALSE(registry.valid(entity));
    // A handle with a version the slot never had is not valid either.
    EXPECT_FALSE(registry.valid(FromBits(0x00200001u)));
    // Index 7 was never created.
    EXPECT_FALSE(registry.valid(FromBits(7u)));
}

TEST(EnttEntity, RecyclingTakesTheMostRecentlyDestroyedSlotFirst) {
    struct Case {
        std::vector<int> destroyOrder;  // indices into the five created entities
        std::vector<std::uint32_t> recreated;  // the identifiers the next creates return
    };
    // Traced for {0, 4, 2}: freed slots are taken last in, first out, so they come back as 2, 4,
    // 0, each at version 1, and only then does the fresh index 5 appear.
    const Case cases[] = {
        {{1}, {0x00100001u, 5u}},
        {{0, 4, 2}, {0x00100002u, 0x00100004u, 0x00100000u, 5u}},
        {{4, 3, 2, 1, 0}, {0x00100000u, 0x00100001u, 0x00100002u, 0x00100003u, 0x00100004u, 5u}},
        {{2, 0}, {0x00100000u, 0x00100002u, 5u}},
    };
    for (const Case& c : cases) {
        entt::registry registry;
        std::vector<entt::entity> made;
        for (int i = 0; i < 5; ++i) made.push_back(registry.create());
        for (int i : c.destroyOrder) registry.destroy(made[i]);
        std::vector<std::uint32_t> recreated;
        for (std::size_t i = 0; i < c.recreated.size(); ++i) recreated.push_back(entt::to_integral(registry.create()));
        EXPECT_EQ(recreated, c.recreated);
    }
}

TEST(EnttEntity, RecycledSlotIsDestroyedAgainWithTheNextVersion) {
    entt::registry registry;
    entt::entity entity = registry.create();
    for (std::uint16_t round = 1; round <= 3; ++round) {
        // Each destroy of slot 0 reports the next version, 1, 2 and then 3, which the recreated
        // entity then carries.
        EXPECT_EQ(registry.destroy(entity), round);
        entity = registry.create();
        EXPECT_EQ(entt::to_entity(entity), 0u);
        EXPECT_EQ(entt::to_version(entity), round);
    }
}

TEST(EnttEntity, VersionWrapsToZeroSkippingTheReservedAllOnesVersion) {
    entt::registry registry;
    entt::entity entity = registry.create();
    // 0xFFE rounds of destroy and create take slot 0 from version 0 to version 0xFFE.
    for (std::uint32_t round = 1; round < 0xFFFu; ++round) {
        registry.destroy(entity);
        entity = registry.create();
    }
    EXPECT_EQ(entt::to_version(entity), 0xFFEu);
    // The next version would be 0xFFF, all ones, which is skipped, so destroy reports 0 and the
    // slot comes back as plain 0.
    EXPECT_EQ(registry.destroy(entity), 0u);
    entity = registry.create();
    EXPECT_EQ(entt::to_integral(entity), 0u);
}

}  // namespace
