// Leaks that LeakSanitizer reports from system libraries we do not own. SDL opens a D-Bus
// connection when its video subsystem starts and only closes it in SDL_Quit, which the game
// never calls while the audio players may still be using SDL. The sanitizer runtime asks
// for this function by name; in a build without sanitizers nothing calls it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
