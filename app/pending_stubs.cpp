// Stand-ins for the connectors and entry points of subsystems whose code has not reached
// this branch yet. Each goes as soon as its owner's unit arrives.
#include "app/connectors.h"
#include "game/game_systems.h"
#include "game/grid.h"
#include "game/player.h"
#include "scores/leaderboard.h"

void ConnectGameSystems(entt::registry&) {}

static const ConnectorRegistration gameRegistration{4, ConnectGameSystems};

void InitLeaderboard(entt::registry&) {}
void InitGameEntities(entt::registry&) {}
void DestroyGameGrid() {}

