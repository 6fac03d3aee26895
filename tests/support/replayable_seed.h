#pragma once
// The seed behind a test's random boards: VEXBANE_TEST_SEED when set (to replay a failure),
// else a fresh one from the random device. For as long as it lives the game's board engines
// draw their seeds from a sequence it starts, and every failure in that time names it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "game/engine_seeds.h"

namespace testsupport {

class ReplayableSeed {
public:
    ReplayableSeed() : seed_(ChooseSeed()), trace_(__FILE__, __LINE__, Describe(seed_)) { Restart(); }
    ~ReplayableSeed() { SetEngineSeedSource(nullptr); }
    ReplayableSeed(const ReplayableSeed&) = delete;
    ReplayableSeed& operator=(const ReplayableSeed&) = delete;

    // Starts the sequence of engine seeds again from the first, as in a fresh run.
    void Restart() {
        SetEngineSeedSource([sequence = std::mt19937(seed_)]() mutable { return static_cast<uint32_t>(sequence()); });
    }

private:
    static uint32_t ChooseSeed() {
        const char* chosen = std::getenv("VEXBANE_TEST_SEED");
        if (chosen == nullptr || *chosen == '\0') return std::random_device{}();
        char* end = nullptr;
        const unsigned long long value = std::strtoull(chosen, &end, 10);
        if (*end != '\0' || *chosen == '-' || value > UINT32_MAX) {
            ADD_FAILURE() << "VEXBANE_TEST_SEED must be a number from 0 to " << UINT32_MAX << ", not \"" << chosen
                          << "\"";
            return 0;
        }
        return static_cast<uint32_t>(value);
    }
    static std::string Describe(uint32_t seed) {
        return "random boards from seed " + std::to_string(seed) +
               " (replay with VEXBANE_TEST_SEED=" + std::to_string(seed) + ")";
    }

    uint32_t seed_;
    testing::ScopedTrace trace_;
};

}  // namespace testsupport
