/*
 * Keeps one seed source and a count of its replacements for the whole process. NextEngineSeed
 * draws from that source, or from a fresh random device when the source is empty. Each
 * SourceSeededEngine reseeds itself whenever the count differs from the one it last recorded.
 */
#include "game/engine_seeds.h"

#include <utility>

namespace {

struct SeedSourceState {
    EngineSeedSource source;
    uint64_t number = 1;  // counts replacements, so engines notice a new source
};

SeedSourceState& CurrentSource() {
    static SeedSourceState state;
    return state;
}

}  // namespace

uint32_t NextEngineSeed() {
    const EngineSeedSource& source = CurrentSource().source;
    return source ? source() : std::random_device{}();
}

void SetEngineSeedSource(EngineSeedSource source) {
    SeedSourceState& state = CurrentSource();
    state.source = std::move(source);
    ++state.number;
}

std::mt19937& SourceSeededEngine::Get() {
    const uint64_t current = CurrentSource().number;
    // The count starts at 1 and a new engine records 0, so the first Get always seeds.
    if (seededFromSource_ != current) {
        engine_.seed(NextEngineSeed());
        seededFromSource_ = current;
    }
    return engine_;
}
