#include "app/stop_program.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/terminal_text.h"

void StopProgramNow(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

void StopWithFatalError(const std::string& reason) {
    // Standard output first: what the game wrote before the reason stays in front of it.
    std::cout.flush();
    // The reason repeats settings and paths, which may hold bytes that would act on the
    // terminal instead of showing.
    std::cerr << "Fatal error: " << VisiblyEscaped(reason) << std::endl;
    StopProgramNow(EXIT_FAILURE);
}
