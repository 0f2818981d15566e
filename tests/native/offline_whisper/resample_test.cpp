/*
 * Tests resample_linear, which converts samples at a given rate to 16 kHz by linear interpolation
 * between the two nearest input samples. The output length is floor(n * 16000 / rate). An empty
 * input or a rate of 0 gives an empty result.
 */
#include "offline_whisper/resample.h"

#include <gtest/gtest.h>

#include <vector>

namespace tn::offline_whisper {
namespace {

TEST(ResampleLinear, LengthIsFloorOfInputOverRatio) {
  struct Case {
    std::size_t n;
    std::uint32_t rate;
    std::size_t m;
  };
  // For example, 441000 samples at 44100 Hz is a ratio of 2.75625, and 441000 / 2.75625 = 160000.
  // Three samples at 48000 Hz (ratio 3) give one, and two give none.
  for (const Case& c : {Case{441000, 44100, 160000}, Case{480000, 48000, 160000}, Case{22050, 22050, 16000},
                        Case{8000, 8000, 16000}, Case{3, 48000, 1}, Case{2, 48000, 0}}) {
    // Every input sample is the same value, so only the length is being tested here.
    EXPECT_EQ(resample_linear(std::vector<float>(c.n, 0.25f), c.rate).size(), c.m) << c.n << " @ " << c.rate;
  }
}

TEST(ResampleLinear, InterpolatesBetweenNeighbours) {
  // ratio 1.5: positions 0 and 1.5
  EXPECT_EQ(resample_linear({0.0f, 1.0f, 2.0f, 3.0f}, 24000), (std::vector<float>{0.0f, 1.5f}));
  // ratio 0.5: positions 0, 0.5, 1, 1.5 (the last repeats the final sample)
  EXPECT_EQ(resample_linear({0.0f, 2.0f}, 8000), (std::vector<float>{0.0f, 1.0f, 2.0f, 2.0f}));
  // ratio 2: every other sample, no filtering
  EXPECT_EQ(resample_linear({1.0f, -1.0f, 1.0f, -1.0f}, 32000), (std::vector<float>{1.0f, 1.0f}));
}

TEST(ResampleLinear, EmptyInputOrZeroRateGivesNothing) {
  // A rate of 0 returns empty instead of dividing by zero, even though the input has a sample.
  EXPECT_TRUE(resample_linear({}, 44100).empty());
  EXPECT_TRUE(resample_linear({0.5f}, 0).empty());
}

}  // namespace
}  // namespace tn::offline_whisper
