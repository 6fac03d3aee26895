#pragma once
// Where the game's board engines (the virus placement, the packet colours) take their seeds:
// the machine's random device. A run that must be replayed, such as a test reproducing a
// board, hands out seeds of its own instead.

#include <cstdint>
#include <functional>
#include <random>

using EngineSeedSource = std::function<uint32_t()>;

// A fresh seed from the current source.
uint32_t NextEngineSeed();

// Replaces the source; an empty one restores the random device.
void SetEngineSeedSource(EngineSeedSource source);

// An engine that takes its seed from NextEngineSeed() at its first use, and again at its
// first use after the source was replaced, so a replay restarts it too.
class SourceSeededEngine {
public:
    std::mt19937& Get();

private:
    std::mt19937 engine_;
    uint64_t seededFromSource_ = 0;  // the source's number; 0: never seeded
};
