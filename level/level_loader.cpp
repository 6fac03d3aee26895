// The level load at start-up: the construction of DRAW::CPULevel reads the level file and its
// meshes, writing the level log as it goes.
#include <iostream>

#include "GW/GLog.h"
#include "app/connectors.h"
#include "components/DRAW.h"
#include "level/level_file.h"
#include "level/level_systems.h"

namespace {
const char* const kLevelLogFile = "CPULevelLog.txt";
}

void LoadCPULevel(entt::registry& registry, entt::entity entity) {
    DRAW::CPULevel& level = registry.get<DRAW::CPULevel>(entity);

    // A log that cannot be opened only silences the log; the load itself goes on.
    GW::SYSTEM::GLog log;
    log.Init(kLevelLogFile);
    log.EchoToConsole(true);

    if (LoadLevel(level.levelData, level.levelFile, level.modelPath, log)) {
        std::cout << "Successfully loaded level." << std::endl;
    } else {
        std::cerr << "Failed to load level." << std::endl;
    }
}

void ConnectLevelSystems(entt::registry& registry) {
    // connect() first drops the same handler, so running this twice leaves one of each.
    registry.on_construct<DRAW::CPULevel>().connect<&LoadCPULevel>();
    registry.on_construct<DRAW::GPULevel>().connect<&UploadGPULevel>();
}

static const ConnectorRegistration connectorRegistration{1, ConnectLevelSystems};
