// mci_console_probe narrow-first|wide-first|nothing-first [music file]
// Writes one line in the chosen way (or none), then makes the music player fail: Stop with
// nothing open (two "[MCI ERROR]" lines) and, given a file, Play of it; then one more line.

#include <iostream>
#include <string>

#include "audio/music_player.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: mci_console_probe narrow-first|wide-first|nothing-first [music file]\n";
        return 2;
    }
    const std::string mode = argv[1];
    const bool wide = mode == "wide-first";
    if (mode == "narrow-first") std::cout << "[Probe] narrow before" << std::endl;
    if (wide) std::wcout << L"[Probe] wide before" << std::endl;

    const MusicPlayer music;
    music.Stop();
    if (argc > 2) music.Play(argv[2]);

    if (wide) {
        std::wcout << L"[Probe] wide after" << std::endl;
    } else {
        std::cout << "[Probe] narrow after" << std::endl;
    }
    return 0;
}
