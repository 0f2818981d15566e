// Reading WAV audio from memory into the engine's format: 32-bit float, mono, 16 kHz, at least 1.1 s.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/expected.h"

namespace tn::offline_whisper {

// Below this a resample would multiply the sample count far beyond what the input justifies.
inline constexpr int kMinSourceRate = 1000;

// Integer PCM (8..32 bit) and 32-bit float WAV (clipped to -1..1, non-finite samples as 0), any channel count (averaged
// to mono) and rate (resampled linearly to 16 kHz). Audio shorter than 17,600 samples is padded with zeros; a file
// without samples, or with a rate of 0, gives 17,600 zeros.
// Errors: "unreadable WAV audio: ..." or "corrupt WAV sample data: ...".
Expected<std::vector<float>> decode_wav(std::span<const std::uint8_t> bytes);

}  // namespace tn::offline_whisper
