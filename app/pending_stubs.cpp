// Stand-ins for the connectors and entry points of subsystems whose code has not reached
// this branch yet. Each goes as soon as its owner's unit arrives.
#include "app/connectors.h"
#include "scores/leaderboard.h"

void InitLeaderboard(entt::registry&) {}
