// The leaderboard server's reply to a fetch: any body is read or refused, and a refused one
// leaves the scores as they were.
#include <cstddef>
#include <cstdint>
#include <string>

#include "components/UI.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const UI::LeaderboardApi api;  // no client: parsing needs none
    int32_t scores[10];
    for (int i = 0; i < 10; ++i) scores[i] = 7000 + i;
    if (api.ParseScores(body, scores)) return 0;
    for (int i = 0; i < 10; ++i) FUZZ_CHECK(scores[i] == 7000 + i);
    return 0;
}
