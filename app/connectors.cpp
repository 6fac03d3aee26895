#include "app/connectors.h"

#include <algorithm>

namespace {

struct RankedConnector {
    int rank;
    ConnectFunction connect;
};

// Built on first use, so the list exists before the first registration object of any unit,
// whatever order the linker gives the units' file-scope objects.
std::vector<RankedConnector>& SystemConnectors() {
    static std::vector<RankedConnector> systemConnectors;
    return systemConnectors;
}

}  // namespace

void RegisterConnector(int rank, ConnectFunction connect) {
    if (connect != nullptr) SystemConnectors().push_back({rank, connect});
}

std::vector<ConnectFunction> RegisteredConnectors() {
    std::vector<RankedConnector> ranked = SystemConnectors();
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const RankedConnector& a, const RankedConnector& b) { return a.rank < b.rank; });
    std::vector<ConnectFunction> ordered;
    ordered.reserve(ranked.size());
    for (const RankedConnector& entry : ranked) ordered.push_back(entry.connect);
    return ordered;
}

void RunConnectors(entt::registry& registry) {
    for (ConnectFunction connect : RegisteredConnectors()) connect(registry);
}

ConnectorRegistration::ConnectorRegistration(int rank, ConnectFunction connect) { RegisterConnector(rank, connect); }
