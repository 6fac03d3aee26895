// The program's entry point; the start-up and shutdown sequence lives in app/program.cpp.
#include "app/program.h"

int main() { return RunProgram(); }
