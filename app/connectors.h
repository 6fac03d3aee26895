#pragma once
// The list of system connectors. Each unit with systems registers its connect function from
// a file-scope object, with a rank that fixes its place in the list whatever order the
// linker builds the units in:
//     static const ConnectorRegistration connectorRegistration{2, ConnectBufferSystems};
// Ranks: 1 level, 2 buffers, 3 renderer, 4 game, 5 mesh collections, 6 window.
// main runs the list once, before the configuration is loaded.
#include <vector>

#include <entt/entt.hpp>

using ConnectFunction = void (*)(entt::registry&);

// Called only while file-scope objects are built.
void RegisterConnector(int rank, ConnectFunction connect);
// Calls every registered connect function once, by rank (equal ranks in registration order).
void RunConnectors(entt::registry& registry);
// The registered connect functions in the order RunConnectors calls them.
std::vector<ConnectFunction> RegisteredConnectors();

struct ConnectorRegistration {
    ConnectorRegistration(int rank, ConnectFunction connect);
};
