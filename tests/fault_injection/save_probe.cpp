// A small program of the fault tests: runs one of the game's two saves the way the game
// does, so that a test can run it under the fault library (write_faults.c).
//
//   vexbane_save_probe record-high-score SCORE   records a game over with that score in
//                                                "highscores.dat" of the working folder
//   vexbane_save_probe save-config               loads the configuration ("../defaults.ini"
//                                                or "../saved.ini") and saves it, as at exit
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <entt/entt.hpp>

#include "app/game_config.h"
#include "components/GAME.h"
#include "scores/high_scores.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "record-high-score") == 0) {
        entt::registry registry;
        registry.emplace<GAME::Score>(registry.create(), GAME::Score{std::atoi(argv[2]), 0});
        RecordHighScore(registry);
        std::cout << "recorded: " << registry.ctx().get<GAME::LocalHighScoreDecision>().recorded << std::endl;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "save-config") == 0) {
        try {
            GameConfig config;
        } catch (const std::exception& error) {
            std::cerr << error.what() << std::endl;
            return 1;
        }
        return 0;
    }
    std::cerr << "usage: vexbane_save_probe record-high-score SCORE | save-config" << std::endl;
    return 2;
}
