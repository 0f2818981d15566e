// Signal measurements for the capture tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

namespace tn::system_audio::testing {

inline std::vector<float> sine(double frequency, double rate, std::size_t count, double amplitude = 0.5,
                               double phase = 0.0) {
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / rate + phase));
  }
  return out;
}

inline double rms(std::span<const float> x) {
  if (x.empty()) return 0.0;
  double sum = 0.0;
  for (float v : x) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(x.size()));
}

inline double db(double ratio) { return 20.0 * std::log10(ratio); }

// Frequency from the rising zero crossings, with the crossing points interpolated linearly.
inline double zero_crossing_frequency(std::span<const float> x, double rate) {
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
      if (first < 0.0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * rate / (last - first);
}

// Interleaves a mono signal into `channels` identical channels.
inline std::vector<float> interleave(std::span<const float> mono, std::size_t channels) {
  std::vector<float> out;
  out.reserve(mono.size() * channels);
  for (float v : mono) {
    for (std::size_t c = 0; c < channels; ++c) out.push_back(v);
  }
  return out;
}

// The longest stretch of `x` whose 10 ms blocks are all louder than `threshold` (RMS).
inline std::span<const float> loud_part(std::span<const float> x, double threshold, std::size_t block = 160) {
  std::size_t best_start = 0, best_len = 0, start = 0, len = 0;
  for (std::size_t i = 0; i + block <= x.size(); i += block) {
    if (rms(x.subspan(i, block)) > threshold) {
      if (len == 0) start = i;
      len += block;
      if (len > best_len) {
        best_len = len;
        best_start = start;
      }
    } else {
      len = 0;
    }
  }
  return x.subspan(best_start, best_len);
}

}  // namespace tn::system_audio::testing
