#include "game/scoring.h"

#include <cmath>

#include "app/clamp_to_int32.h"
#include "game/game_settings.h"

namespace {

// Truncates toward zero. Anything beyond 2^62 is far past every 32-bit score, so saturating
// there keeps the later sums of bonus and score inside 64 bits.
int64_t TruncateSaturated(float value) {
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    if (std::isnan(value)) return 0;
    const double wide = static_cast<double>(value);
    if (wide >= kLimit) return static_cast<int64_t>(kLimit);
    if (wide <= -kLimit) return -static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(wide);
}

}  // namespace

int32_t AddMatchScore(entt::registry& registry, const GAME::MatchResult& result, int32_t score) {
    const int64_t virusBasePoints = ReadConfigInt(registry, "Scoring", "virusBasePoints");
    const int64_t packetBasePoints = ReadConfigInt(registry, "Scoring", "packetBasePoints");
    const float comboMultiplier = ReadConfigFloat(registry, "Scoring", "comboMultiplier");
    const int64_t match4Bonus = ReadConfigInt(registry, "Scoring", "match4Bonus");
    const int64_t match5Bonus = ReadConfigInt(registry, "Scoring", "match5Bonus");

    // Large configured values overflow 32 bits: work in 64 and saturate at the end.
    int64_t points = packetBasePoints * result.packetCount + virusBasePoints * result.virusCount;

    auto combos = registry.view<GAME::ComboTracker>();
    if (combos.begin() != combos.end()) {
        const int32_t count = registry.get<GAME::ComboTracker>(*combos.begin()).count;
        if (count > 1) {
            const float factor = static_cast<float>(count - 1) * (comboMultiplier - 1.0f) + 1.0f;
            points = TruncateSaturated(static_cast<float>(points) * factor);
        }
    }

    const size_t cleared = result.entities.size();
    if (cleared >= 5)
        points += match5Bonus;
    else if (cleared >= 4)
        points += match4Bonus;

    return ClampToInt32(points + score);
}
