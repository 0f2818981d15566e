// Device-rate mono to 16 kHz: a 63-tap Blackman-windowed sinc low-pass evaluated at the two input
// samples around a fractional read position, with linear interpolation between the two results.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tn::system_audio {

inline constexpr std::uint32_t kOutputRate = 16000;

class Resampler {
 public:
  static constexpr int kTaps = 63;
  static constexpr int kHalfWidth = 31;

  explicit Resampler(std::uint32_t device_rate);

  // Appends `block` to the pending input and appends every output sample it now allows to `out`.
  void process(std::span<const float> block, std::vector<float>& out);

  const std::array<float, kTaps>& kernel() const { return kernel_; }
  double step() const { return step_; }
  double position() const { return position_; }
  double cutoff() const { return cutoff_; }
  std::size_t pending() const { return pending_input_.size(); }

 private:
  float filtered_at(std::size_t centre) const;

  std::array<float, kTaps> kernel_{};
  std::vector<float> pending_input_;
  double position_ = kHalfWidth;
  double step_;
  double cutoff_;
};

}  // namespace tn::system_audio
