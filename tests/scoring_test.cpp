/*
 * Tests AddMatchScore against a table of scoring settings, cleared pieces and combo counts, then
 * checks that a missing or non-numeric setting throws. The fixture builds each case: Scoring
 * writes a [Scoring] section through UseConfig, Combo sets up the registry's ComboTracker, and
 * Clear makes the MatchResult. Each case sets both settings and combo before the call.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/scoring.h"
#include "support/game_board_fixture.h"

namespace {

class ScoringTest : public gametest::GameBoardTest {
protected:
    // Makes one fresh registry entity per cleared piece, with the two counts kept apart; Clear(1,
    // 3) gives four entities, virusCount 1 and packetCount 3.
    GAME::MatchResult Clear(int viruses, int halves) {
        GAME::MatchResult result;
        for (int i = 0; i < viruses + halves; ++i) result.entities.push_back(registry.create());
        result.virusCount = viruses;
        result.packetCount = halves;
        return result;
    }
    void Scoring(const std::string& virusBase, const std::string& packetBase, const std::string& match4,
                 const std::string& match5, const std::string& multiplier) {
        UseConfig("[Scoring]\nvirusBasePoints=" + virusBase + "\npacketBasePoints=" + packetBase +
                  "\nmatch4Bonus=" + match4 + "\nmatch5Bonus=" + match5 + "\ncomboMultiplier=" + multiplier + "\n");
    }
    void Combo(int count) {
        // Trackers are removed first so that one case's combo never lingers into the next.
        registry.clear<GAME::ComboTracker>();
        // A negative count leaves the registry with no tracker at all, which the "no tracker" case
        // relies on.
        if (count >= 0) registry.emplace<GAME::ComboTracker>(registry.create(), GAME::ComboTracker{count, 0.0f, 2.0f});
    }
};

TEST_F(ScoringTest, BasePointsBonusesAndTheComboFactor) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* name;
        int viruses, halves, combo;  // combo -1: no tracker
        std::string virusBase, packetBase, match4, match5, multiplier;
        int32_t score, expected;
    };
    // Worked case: one virus at 100 plus three halves at 10 is 130, four pieces add match4Bonus
    // 50, and a start of 1000 gives 1180. With combo count 3 at 1.5 only the 130 is scaled, to
    // 260, and 50 is added for 310.
    const Case cases[] = {
        {"one virus, three halves", 1, 3, 0, "100", "10", "50", "200", "1.5", 1000, 1000 + 100 + 30 + 50},
        {"no tracker", 1, 3, -1, "100", "10", "50", "200", "1.5", 0, 180},
        {"combo count 1 is no combo", 1, 3, 1, "100", "10", "50", "200", "1.5", 0, 180},
        {"five pieces take the larger bonus only", 2, 3, 0, "100", "10", "50", "200", "1.5", 0, 430},
        {"two runs of four count as eight", 0, 8, 0, "100", "10", "50", "200", "1.5", 0, 280},
        {"three pieces get no bonus", 0, 3, 0, "100", "10", "50", "200", "1.5", 0, 30},
        {"count 3 at 1.5 doubles, bonus not multiplied", 1, 3, 3, "100", "10", "50", "200", "1.5", 0, 310},
        {"multiplier 1.0 is always 1", 1, 3, 7, "100", "10", "50", "200", "1.0", 0, 180},
        {"241.5 points truncate to 241", 1, 3, 2, "131", "10", "50", "200", "1.5", 0, 241 + 50},
        {"negative values lower the score", 4, 0, 0, "-100", "10", "-50", "200", "1.5", 300, 300 - 400 - 50},
        {"hexadecimal settings", 1, 3, 0, "0x64", "10", "50", "200", "1.5", 0, 180},
        // Large settings saturate instead of wrapping around.
        {"positive overflow", 4, 0, 0, "2000000000", "10", "50", "200", "1.5", 0, kMax},
        {"overflow with a combo", 2, 2, 5, "1500000000", "1500000000", "0", "0", "3.0", 0, kMax},
        {"negative overflow", 4, 0, 0, "-2000000000", "10", "50", "200", "1.5", 0, kMin},
        {"score near the top", 0, 4, 0, "0", "10", "50", "200", "1.5", kMax - 10, kMax},
        {"a fall back into range", 1, 0, 0, "-2147483648", "0", "0", "0", "1.5", kMax, -1},
    };
    // Every case rewrites the settings and the combo, so the order of the rows does not matter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scoring(c.virusBase, c.packetBase, c.match4, c.match5, c.multiplier);
        Combo(c.combo);
        EXPECT_EQ(AddMatchScore(registry, Clear(c.viruses, c.halves), c.score), c.expected);
    }
}

TEST_F(ScoringTest, AMissingOrMalformedSettingIsAnError) {
    Combo(0);
    // match5Bonus is left out, and the call still throws although only four pieces are cleared.
    UseConfig("[Scoring]\nvirusBasePoints=100\npacketBasePoints=10\nmatch4Bonus=50\ncomboMultiplier=1.5\n");
    EXPECT_THROW(AddMatchScore(registry, Clear(0, 4), 0), std::out_of_range);
    Scoring("100", "ten", "50", "200", "1.5");
    EXPECT_THROW(AddMatchScore(registry, Clear(0, 4), 0), std::invalid_argument);
}

}  // namespace
