#pragma once
// The check a wave file passes before the audio back end sees it. The back end's decoder
// trusts the format chunk: a channel count of 0, for one, ends the process with a division by
// zero. So a file is handed on only when its format chunk describes audio that can be played,
// and then only as its format and data chunks, so that every decoder reads exactly the chunks
// this check has read.

#include <cstddef>
#include <optional>
#include <vector>

namespace mci {

// The file reduced to a RIFF wave of its first "fmt " chunk and its first "data" chunk (cut to
// the bytes the file holds), or nothing when the bytes are no RIFF wave, a chunk before those
// two runs past the end, the format chunk is missing or shorter than its fields, there is no
// data chunk, or the format cannot be played. Playable means 1 to 8 channels, 1 Hz to
// 384 kHz, and a sample size the encoding has: 8, 16, 24 or 32 bits of PCM, 32 or 64 of
// float, 8 of A-law or mu-law (for the extensible form, those of the encoding it names); other
// encodings need 1 to 64 bits, and their decoders check the rest themselves.
std::optional<std::vector<unsigned char>> PlayableWave(const unsigned char* bytes, std::size_t size);

}  // namespace mci
