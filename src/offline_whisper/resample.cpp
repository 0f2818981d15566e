/*
 * Converts audio at any source rate to 16 kHz by linear interpolation between neighbouring input
 * samples.
 */
#include "offline_whisper/resample.h"

#include <algorithm>
#include <cmath>

#include "offline_whisper/offline_whisper.h"

namespace tn::offline_whisper {

std::vector<float> resample_linear(const std::vector<float>& input, std::uint32_t source_rate) {
  const std::size_t n = input.size();
  if (n == 0 || source_rate == 0) return {};
  const double ratio = static_cast<double>(source_rate) / static_cast<double>(kSampleRate);
  // Example: 4 samples at 8 kHz give ratio 0.5 and m = 8; 10 samples at 48 kHz give ratio 3 and
  // floor(10 / 3) = 3.
  const auto m = static_cast<std::size_t>(std::floor(static_cast<double>(n) / ratio));
  std::vector<float> out(m);
  for (std::size_t i = 0; i < m; ++i) {
    const double x = ratio * static_cast<double>(i);
    const auto j0 = static_cast<std::size_t>(std::floor(x));
    const std::size_t j = std::min(j0, n - 1);
    // Clamping to n - 1 keeps the last outputs inside the input: with 4 samples at 8 kHz, i = 7
    // gives x = 3.5, and j and k both name sample 3.
    const std::size_t k = std::min(j0 + 1, n - 1);
    const auto f = static_cast<float>(x - static_cast<double>(j0));
    out[i] = input[j] + (input[k] - input[j]) * f;
  }
  return out;
}

}  // namespace tn::offline_whisper
