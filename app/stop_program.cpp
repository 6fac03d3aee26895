#include "app/stop_program.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

void StopProgramNow(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

void StopWithFatalError(const std::string& reason) {
    // Standard output first: what the game wrote before the reason stays in front of it.
    std::cout.flush();
    std::cerr << "Fatal error: " << reason << std::endl;
    StopProgramNow(EXIT_FAILURE);
}
