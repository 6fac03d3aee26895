// The online board's rows written into the configuration's "Leaderboard" section.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/game_config.h"
#include "components/UI.h"

namespace {

// Copies every key of the "Leaderboard" section into a sorted map, so a test can check the
// section's size, whether a key is there, and each value's text, all in one place.
std::map<std::string, std::string> SectionOf(const GameConfig& config) {
    std::map<std::string, std::string> keys;
    for (const auto& [key, field] : config.at("Leaderboard")) keys[key] = field.text();
    return keys;
}

// Row i gets the name "P<i>", a score of 1000 - 100*i and 3*i viruses; for example, row 4 has 600
// and 12 viruses, which is what the check on entry4_viruses reads back.
UI::Leaderboard BoardWithRows(int rows) {
    UI::Leaderboard board;
    for (int i = 0; i < rows; ++i) { board.entries.push_back({"P" + std::to_string(i), 1000 - 100 * i, i * 3}); }
    return board;
}

}  // namespace

TEST(LeaderboardConfigTest, TenRowsFillTheSection) {
    // The leftover "stale" key and the Grid section show that a save replaces the whole
    // Leaderboard section and leaves the other sections alone.
    auto config = GameConfig::FromText("[Grid]\nrows=16\n[Leaderboard]\nstale=1\n");
    UI::Leaderboard board = BoardWithRows(10);
    board.entries[9] = {"Score 10", -40, 7};
    board.SaveToConfig(config);

    const auto keys = SectionOf(*config);
    // Ten rows with three keys each (initials, score, viruses) give 30; if "stale" survived there
    // would be 31.
    EXPECT_EQ(keys.size(), 30u);
    EXPECT_EQ(keys.count("stale"), 0u);
    EXPECT_EQ(keys.at("entry0_initials"), "P0");
    EXPECT_EQ(keys.at("entry0_score"), "1000");
    EXPECT_EQ(keys.at("entry0_viruses"), "0");
    EXPECT_EQ(keys.at("entry4_viruses"), "12");
    // Names are stored as they are, and numbers in plain decimal with their sign.
    EXPECT_EQ(keys.at("entry9_initials"), "Score 10");
    EXPECT_EQ(keys.at("entry9_score"), "-40");
    EXPECT_EQ(keys.at("entry9_viruses"), "7");
    EXPECT_EQ(config->at("Grid").at("rows").text(), "16");  // other sections untouched
}

TEST(LeaderboardConfigTest, MissingRowsAreFilledAndASecondCallReplacesTheFirst) {
    // With an empty configuration, the Leaderboard section has to be created by the save itself.
    auto config = GameConfig::FromText("");
    BoardWithRows(7).SaveToConfig(config);
    auto keys = SectionOf(*config);
    // Seven rows still give 30 keys, because rows 7 to 9 are padded with "---", 0 and 0.
    EXPECT_EQ(keys.size(), 30u);
    EXPECT_EQ(keys.at("entry6_initials"), "P6");
    for (int row = 7; row <= 9; ++row) {
        const std::string prefix = "entry" + std::to_string(row);
        EXPECT_EQ(keys.at(prefix + "_initials"), "---");
        EXPECT_EQ(keys.at(prefix + "_score"), "0");
        EXPECT_EQ(keys.at(prefix + "_viruses"), "0");
    }

    // Twelve rows write twelve groups; a later call with three drops rows 10 and 11.
    BoardWithRows(12).SaveToConfig(config);
    EXPECT_EQ(SectionOf(*config).at("entry11_initials"), "P11");
    // Three rows after twelve still give exactly 30 keys: rows 3 to 9 fall back to padding, and
    // keys 10 and 11 are gone, so each save clears what the last one wrote.
    BoardWithRows(3).SaveToConfig(config);
    keys = SectionOf(*config);
    EXPECT_EQ(keys.size(), 30u);
    EXPECT_EQ(keys.count("entry10_initials"), 0u);
    EXPECT_EQ(keys.count("entry11_score"), 0u);
    EXPECT_EQ(keys.at("entry2_initials"), "P2");
    EXPECT_EQ(keys.at("entry3_initials"), "---");
    EXPECT_EQ(keys.at("entry5_score"), "0");
}
