// Writes the game's wave files (16-bit PCM, mono, 44.1 kHz) under the folder given as the
// only argument: Music/MENU.wav, PULSE.wav, DRIFT.wav (short loops: the game restarts a track
// whenever it ends) and SFX/SELECT.wav, GAMEOVER.wav, MENU_HOVER.wav, WIN_LEVEL.wav,
// EXPLOSION.wav. Everything is synthesised from tones, chords and noise, deterministically,
// so every build writes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

enum class Wave { Sine, Triangle, Square, Saw };

double Oscillator(Wave wave, double phase) {  // phase in cycles
    const double fraction = phase - std::floor(phase);
    switch (wave) {
        case Wave::Sine: return std::sin(2.0 * kPi * fraction);
        case Wave::Triangle: return 4.0 * std::fabs(fraction - 0.5) - 1.0;
        case Wave::Square: return fraction < 0.5 ? 1.0 : -1.0;
        case Wave::Saw: return 2.0 * fraction - 1.0;
    }
    return 0.0;
}

// Frequency of a note counted in semitones from A4 (440 Hz).
double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

Samples Silence(double seconds) { return Samples(static_cast<std::size_t>(seconds * kSampleRate), 0.0); }

struct Tone {
    double start = 0.0;  // seconds
    double length = 0.1;  // seconds
    double frequency = 440.0;
    double endFrequency = 0.0;  // 0: no glide
    double amplitude = 0.3;
    Wave wave = Wave::Sine;
    double attack = 0.005;
    double release = 0.05;  // linear fade at the end
    double decay = 0.0;  // exponential decay rate per second, 0 for none
    double vibratoDepth = 0.0;  // fraction of the frequency
    double vibratoRate = 5.0;
};

void Add(Samples& out, const Tone& tone) {
    const auto first = static_cast<std::size_t>(tone.start * kSampleRate);
    const auto count = static_cast<std::size_t>(tone.length * kSampleRate);
    double phase = 0.0;
    for (std::size_t index = 0; index < count && first + index < out.size(); ++index) {
        const double time = static_cast<double>(index) / kSampleRate;
        const double progress = static_cast<double>(index) / count;
        double frequency = tone.endFrequency > 0.0
                               ? tone.frequency * std::pow(tone.endFrequency / tone.frequency, progress)
                               : tone.frequency;
        frequency *= 1.0 + tone.vibratoDepth * std::sin(2.0 * kPi * tone.vibratoRate * time);
        phase += frequency / kSampleRate;
        double envelope = std::min(1.0, time / tone.attack);
        envelope *= std::min(1.0, (tone.length - time) / tone.release);
        if (tone.decay > 0.0) envelope *= std::exp(-tone.decay * time);
        out[first + index] += tone.amplitude * envelope * Oscillator(tone.wave, phase);
    }
}

void AddChord(Samples& out, Tone tone, const std::vector<int>& notes) {
    for (int note : notes) {
        tone.frequency = Note(note);
        Add(out, tone);
    }
}

// Deterministic white noise through a one-pole low-pass whose cutoff falls over the burst.
void AddNoiseBurst(Samples& out, double start, double length, double amplitude, double decay, double startCutoff,
                   double endCutoff, std::uint32_t seed) {
    const auto first = static_cast<std::size_t>(start * kSampleRate);
    const auto count = static_cast<std::size_t>(length * kSampleRate);
    std::uint32_t state = seed;
    double filtered = 0.0;
    for (std::size_t index = 0; index < count && first + index < out.size(); ++index) {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / (1u << 24)) * 2.0 - 1.0;
        const double progress = static_cast<double>(index) / count;
        const double cutoff = startCutoff * std::pow(endCutoff / startCutoff, progress);
        const double smoothing = 1.0 - std::exp(-2.0 * kPi * cutoff / kSampleRate);
        filtered += smoothing * (noise - filtered);
        const double time = static_cast<double>(index) / kSampleRate;
        const double envelope = std::exp(-decay * time) * std::min(1.0, (length - time) / 0.01);
        out[first + index] += amplitude * envelope * filtered;
    }
}

// Scales to a common peak and fades the very ends, so loops restart without a click.
void Finish(Samples& samples, double peak) {
    double loudest = 0.0;
    for (double sample : samples) loudest = std::max(loudest, std::fabs(sample));
    if (loudest > 0.0) {
        for (double& sample : samples) sample *= peak / loudest;
    }
    const std::size_t fade = std::min<std::size_t>(samples.size() / 2, kSampleRate / 200);
    for (std::size_t index = 0; index < fade; ++index) {
        const double gain = static_cast<double>(index) / fade;
        samples[index] *= gain;
        samples[samples.size() - 1 - index] *= gain;
    }
}

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int byte = 0; byte < bytes; ++byte) out += static_cast<char>((value >> (8 * byte)) & 0xFF);
}

// Writes beside the target and renames, so an interrupted build never leaves half a file.
bool WriteWave(const fs::path& path, const Samples& samples) {
    std::string data;
    data.reserve(44 + samples.size() * 2);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    data += "RIFF";
    PutLittleEndian(data, 36 + dataBytes, 4);
    data += "WAVEfmt ";
    PutLittleEndian(data, 16, 4);  // format chunk size
    PutLittleEndian(data, 1, 2);  // PCM
    PutLittleEndian(data, 1, 2);  // mono
    PutLittleEndian(data, kSampleRate, 4);
    PutLittleEndian(data, kSampleRate * 2, 4);  // bytes per second
    PutLittleEndian(data, 2, 2);  // block align
    PutLittleEndian(data, 16, 2);  // bits per sample
    data += "data";
    PutLittleEndian(data, dataBytes, 4);
    for (double sample : samples) {
        const double clamped = std::clamp(sample, -1.0, 1.0);
        const auto value = static_cast<std::int16_t>(std::lround(clamped * 32767.0));
        PutLittleEndian(data, static_cast<std::uint16_t>(value), 2);
    }

    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(data.data(), static_cast<std::streamsize>(data.size()));
        file.flush();
        if (!file) {
            std::cerr << "sound_generator: cannot write " << temporary << std::endl;
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::cerr << "sound_generator: cannot rename to " << path << ": " << error.message() << std::endl;
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

// Semitones from A4 for the notes used below.
constexpr int C3 = -21, E3 = -17, G3 = -14, A2 = -24, A3 = -12, B2 = -22, D3 = -19, F3 = -16;
constexpr int C4 = -9, D4 = -7, E4 = -5, F4 = -4, G4 = -2, A4 = 0, B4 = 2, Cs4 = -8, Fs4 = -3;
constexpr int C5 = 3, D5 = 5, E5 = 7, G5 = 10, A5 = 12, C6 = 15, Fs5 = 9;

// Calm arpeggios over A minor, F, C, G: four chords of 1.5 s.
Samples MenuMusic() {
    Samples out = Silence(6.0);
    const std::vector<std::vector<int>> chords = {
        {A3, C4, E4, A4}, {F3, A3, C4, F4}, {C4, E4, G4, C5}, {G3, B2 + 12, D4, G4}};
    for (std::size_t bar = 0; bar < chords.size(); ++bar) {
        const double barStart = 1.5 * bar;
        Tone pad{barStart, 1.5, 0, 0, 0.08, Wave::Sine, 0.2, 0.3};
        AddChord(out, pad, chords[bar]);
        const int pattern[] = {0, 1, 2, 3, 2};
        for (int step = 0; step < 5; ++step) {
            Tone pluck{barStart + 0.3 * step,
                       0.28,
                       Note(chords[bar][pattern[step]] + 12),
                       0,
                       0.22,
                       Wave::Triangle,
                       0.004,
                       0.08,
                       6.0};
            Add(out, pluck);
        }
    }
    Finish(out, 0.7);
    return out;
}

// Driving 120 bpm loop: kick on the beat, hi-hat between, square bass in eighths, a lead riff.
Samples PulseMusic() {
    Samples out = Silence(4.0);
    const int bassNotes[] = {A2, A2, A2 + 12, A2, C3, C3, D3, E3};
    for (int eighth = 0; eighth < 16; ++eighth) {
        const double start = 0.25 * eighth;
        Add(out, {start, 0.22, Note(bassNotes[eighth % 8]), 0, 0.18, Wave::Square, 0.003, 0.04, 3.0});
        if (eighth % 2 == 0) {
            Add(out, {start, 0.18, 150.0, 45.0, 0.6, Wave::Sine, 0.001, 0.05, 14.0});
        } else {
            AddNoiseBurst(out, start, 0.06, 0.25, 40.0, 9000.0, 6000.0, 77u + eighth);
        }
    }
    const int lead[] = {E5, G5, A5, G5, E5, D5, C5, D5};
    for (int note = 0; note < 8; ++note) {
        Add(out, {0.5 * note, 0.4, Note(lead[note]), 0, 0.09, Wave::Saw, 0.01, 0.1, 2.0, 0.004, 6.0});
    }
    Finish(out, 0.75);
    return out;
}

// Slow, floating chords with vibrato and a sparse bell melody.
Samples DriftMusic() {
    Samples out = Silence(6.0);
    Tone pad{0.0, 3.0, 0, 0, 0.12, Wave::Sine, 0.8, 0.8, 0.0, 0.006, 4.5};
    AddChord(out, pad, {D4, Fs4, A4, Cs4 + 12});  // D major seventh
    pad.start = 3.0;
    AddChord(out, pad, {B4 - 12, D4, Fs4, A4});  // B minor seventh
    const double bellTimes[] = {0.4, 1.6, 2.4, 3.6, 4.8};
    const int bellNotes[] = {Fs5, A5, E5, D5, Fs5};
    for (int bell = 0; bell < 5; ++bell) {
        Add(out, {bellTimes[bell], 1.1, Note(bellNotes[bell]), 0, 0.2, Wave::Sine, 0.003, 0.3, 3.5});
        Add(out, {bellTimes[bell], 0.6, Note(bellNotes[bell]) * 2.76, 0, 0.05, Wave::Sine, 0.002, 0.2, 8.0});
    }
    Finish(out, 0.65);
    return out;
}

// Two quick rising blips.
Samples SelectSound() {
    Samples out = Silence(0.16);
    Add(out, {0.0, 0.06, Note(A5), 0, 0.4, Wave::Square, 0.002, 0.01});
    Add(out, {0.07, 0.09, Note(A5 + 7), 0, 0.4, Wave::Square, 0.002, 0.03});
    Finish(out, 0.6);
    return out;
}

// A soft, very short high tick.
Samples MenuHoverSound() {
    Samples out = Silence(0.06);
    Add(out, {0.0, 0.06, Note(A5 + 12), 0, 0.5, Wave::Sine, 0.002, 0.02, 50.0});
    Finish(out, 0.4);
    return out;
}

// A falling line that ends on a long, wavering low note.
Samples GameOverSound() {
    Samples out = Silence(1.6);
    const int notes[] = {G4, E4, C4};
    for (int note = 0; note < 3; ++note) {
        Add(out, {0.25 * note, 0.24, Note(notes[note]), 0, 0.35, Wave::Triangle, 0.005, 0.05});
    }
    Add(out, {0.75, 0.85, Note(C3), Note(C3 - 2), 0.4, Wave::Triangle, 0.01, 0.4, 0.0, 0.015, 5.0});
    Finish(out, 0.7);
    return out;
}

// A rising major arpeggio that opens into a chord.
Samples WinLevelSound() {
    Samples out = Silence(1.1);
    const int notes[] = {C5, E5, G5};
    for (int note = 0; note < 3; ++note) {
        Add(out, {0.09 * note, 0.1, Note(notes[note]), 0, 0.3, Wave::Square, 0.002, 0.02});
    }
    Tone chord{0.27, 0.8, 0, 0, 0.18, Wave::Triangle, 0.005, 0.35, 1.5};
    AddChord(out, chord, {C5, E5, G5, C6});
    Finish(out, 0.7);
    return out;
}

// A noise burst with a falling low thump.
Samples ExplosionSound() {
    Samples out = Silence(0.8);
    AddNoiseBurst(out, 0.0, 0.8, 0.9, 5.0, 6000.0, 300.0, 12345u);
    Add(out, {0.0, 0.5, 110.0, 40.0, 0.6, Wave::Sine, 0.002, 0.1, 6.0});
    Finish(out, 0.8);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: sound_generator <Audio Files folder>" << std::endl;
        return 2;
    }
    const fs::path root = argv[1];
    struct Output {
        const char* path;
        std::function<Samples()> make;
    };
    const Output outputs[] = {
        {"Music/MENU.wav", MenuMusic},        {"Music/PULSE.wav", PulseMusic},
        {"Music/DRIFT.wav", DriftMusic},      {"SFX/SELECT.wav", SelectSound},
        {"SFX/GAMEOVER.wav", GameOverSound},  {"SFX/MENU_HOVER.wav", MenuHoverSound},
        {"SFX/WIN_LEVEL.wav", WinLevelSound}, {"SFX/EXPLOSION.wav", ExplosionSound},
    };
    for (const Output& output : outputs) {
        const fs::path path = root / output.path;
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (error) {
            std::cerr << "sound_generator: cannot create " << path.parent_path() << ": " << error.message()
                      << std::endl;
            return 1;
        }
        if (!WriteWave(path, output.make())) return 1;
    }
    return 0;
}
