#pragma once
// The online leaderboard client.
#include <entt/entt.hpp>

// Creates UI::Leaderboard and fetches the online scores (one blocking HTTP request).
void InitLeaderboard(entt::registry& registry);
