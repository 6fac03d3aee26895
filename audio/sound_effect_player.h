#pragma once
// Fire-and-forget sound effects from wave files, through the system sound call. A new effect
// cuts off the one still sounding; effects sound over the music.

#include <cstdint>
#include <string>

struct SoundEffectPlayer {
    std::int32_t volume = 100;  // not read: playback uses the system volume
    std::string selectSound = "../Audio Files/SFX/SELECT.wav";
    std::string gameOverSound = "../Audio Files/SFX/GAMEOVER.wav";
    std::string menuHoverSound = "../Audio Files/SFX/MENU_HOVER.wav";
    std::string winLevelSound = "../Audio Files/SFX/WIN_LEVEL.wav";
    std::string explosionSound = "../Audio Files/SFX/EXPLOSION.wav";

    // Starts the file at path (relative to the working folder) in the background and returns
    // at once. A missing file prints "[SFX] File not found: " and plays nothing.
    void Play(const std::string& path) const;
};
