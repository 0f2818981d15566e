// Device samples to mono float: the conversion of each sample type and the per-frame average.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "common/expected.h"
#include "system_audio/block_queue.h"
#include "system_audio/loopback_backend.h"

namespace tn::system_audio {

inline float sample_to_float(std::int16_t x) { return static_cast<float>(x) / 32768.0f; }
inline float sample_to_float(std::int32_t x) { return static_cast<float>(x) / 2147483648.0f; }
inline float sample_to_float(std::uint8_t x) { return (static_cast<float>(x) - 128.0f) / 128.0f; }
inline float sample_to_float(std::uint16_t x) { return (static_cast<float>(x) - 32768.0f) / 32768.0f; }
inline float sample_to_float(float x) { return x; }
inline float sample_to_float(double x) { return static_cast<float>(x); }

// Cuts `interleaved` into frames of max(channels, 1) samples (the last one may be shorter) and
// gives each frame's sum divided by the channel count.
template <typename T>
MonoBlock downmix(std::span<const T> interleaved, std::size_t channels) {
  const std::size_t ch = channels == 0 ? 1 : channels;
  const float divisor = static_cast<float>(ch);
  MonoBlock mono;
  mono.reserve((interleaved.size() + ch - 1) / ch);
  for (std::size_t start = 0; start < interleaved.size(); start += ch) {
    const std::size_t end = start + ch < interleaved.size() ? start + ch : interleaved.size();
    float sum = 0.0f;
    for (std::size_t i = start; i < end; ++i) sum += sample_to_float(interleaved[i]);
    mono.push_back(sum / divisor);
  }
  return mono;
}

// The same on raw bytes in native byte order (a trailing partial sample is ignored).
template <typename T>
MonoBlock downmix_bytes(std::span<const std::byte> bytes, std::size_t channels) {
  static_assert(std::is_trivially_copyable_v<T>);
  const std::size_t count = bytes.size() / sizeof(T);
  if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(T) == 0) {
    return downmix(std::span<const T>(reinterpret_cast<const T*>(bytes.data()), count), channels);
  }
  std::vector<T> aligned(count);
  std::memcpy(aligned.data(), bytes.data(), count * sizeof(T));
  return downmix(std::span<const T>(aligned), channels);
}

// The stream's data callback for `format`: downmix each block and post it to `sender` (never
// waits). The error names a format the capture does not take.
Expected<DataCallback> make_data_callback(SampleFormat format, std::uint16_t channels, BlockQueue::Sender sender);

}  // namespace tn::system_audio
