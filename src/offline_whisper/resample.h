// Linear-interpolation resampling to the engine's 16 kHz.
#pragma once

#include <cstdint>
#include <vector>

namespace tn::offline_whisper {

// floor(n / (rate / 16000)) samples, each interpolated between its two nearest input samples. No
// low-pass filtering. Empty input or a rate of 0 gives an empty result.
std::vector<float> resample_linear(const std::vector<float>& input, std::uint32_t source_rate);

}  // namespace tn::offline_whisper
