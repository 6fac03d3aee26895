// Copies the online board's rows into the "Leaderboard" section of the configuration, which
// reaches "../saved.ini" when the configuration saves itself at exit.
#include <string>

#include "app/game_config.h"
#include "components/UI.h"

namespace UI {

void Leaderboard::SaveToConfig(std::shared_ptr<GameConfig> config) {
    if (!config) return;
    // A call replaces the section whole, so rows from an earlier call never linger.
    (*config)["Leaderboard"].clear();
    const auto setRow = [&config](std::size_t row, const std::string& name, int32_t score, int32_t viruses) {
        const std::string prefix = "entry" + std::to_string(row);
        (*config)["Leaderboard"][prefix + "_initials"] = name;
        (*config)["Leaderboard"][prefix + "_score"] = score;
        (*config)["Leaderboard"][prefix + "_viruses"] = viruses;
    };
    for (std::size_t row = 0; row < entries.size(); ++row) {
        setRow(row, entries[row].name, entries[row].score, entries[row].virusesCleared);
    }
    for (std::size_t row = entries.size(); row < 10; ++row) setRow(row, "---", 0, 0);
}

}  // namespace UI
