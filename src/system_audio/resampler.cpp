#include "system_audio/resampler.h"

#include <cmath>
#include <numbers>

namespace tn::system_audio {

Resampler::Resampler(std::uint32_t device_rate) {
  const double rate = static_cast<double>(device_rate);
  // fmin ignores a NaN operand (a rate of 0 gives 7000/0 = inf, so 0.5).
  cutoff_ = std::fmin(7000.0 / rate, 0.5);
  const double pi = std::numbers::pi;
  for (int n = 0; n < kTaps; ++n) {
    const int m = n - kHalfWidth;
    const double w = 0.42 - 0.5 * std::cos(2.0 * pi * n / 62.0) + 0.08 * std::cos(4.0 * pi * n / 62.0);
    const double g = m == 0 ? 2.0 * cutoff_ : std::sin(2.0 * pi * cutoff_ * m) / (pi * m);
    kernel_[n] = static_cast<float>(w * g);
  }
  float sum = 0.0f;
  for (float tap : kernel_) sum += tap;
  for (float& tap : kernel_) tap /= sum;
  step_ = rate / static_cast<double>(kOutputRate);
}

float Resampler::filtered_at(std::size_t centre) const {
  const float* x = pending_input_.data() + (centre - kHalfWidth);
  float acc = 0.0f;
  for (int k = 0; k < kTaps; ++k) acc += kernel_[k] * x[k];
  return acc;
}

void Resampler::process(std::span<const float> block, std::vector<float>& out) {
  pending_input_.insert(pending_input_.end(), block.begin(), block.end());
  const std::size_t len = pending_input_.size();
  while (static_cast<std::size_t>(std::floor(position_)) + 32 < len) {
    const auto i = static_cast<std::size_t>(std::floor(position_));
    const float a = filtered_at(i);
    const float b = filtered_at(i + 1);
    const auto f = static_cast<float>(position_ - static_cast<double>(i));
    out.push_back(a + f * (b - a));
    position_ += step_;
  }
  const auto whole = static_cast<std::size_t>(std::floor(position_));
  const std::size_t drop = whole >= kHalfWidth ? whole - kHalfWidth : 0;
  // Only what was actually removed moves the read position, so a step longer than a block (rates
  // above 512 kHz) still lands on the right input sample.
  const std::size_t removed = drop < len ? drop : len;
  pending_input_.erase(pending_input_.begin(), pending_input_.begin() + static_cast<std::ptrdiff_t>(removed));
  position_ -= static_cast<double>(removed);
}

}  // namespace tn::system_audio
