/*
 * Checks a Resampler that turns device-rate mono float audio into a 16 kHz stream; the rate table
 * expects a step of rate / 16000. The tests cover the state and kernel after construction, exact
 * output counts per block, the 8 kHz and 16 kHz cases traced sample by sample, independence from
 * block size, tone frequency and level, rejection of out-of-band tones, and a step longer than the
 * block. resample_all feeds one Resampler in fixed blocks and gathers everything it appends.
 */
#include "system_audio/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "signals.h"

namespace tn::system_audio {
namespace {

using testing::db;
using testing::rms;
using testing::sine;
using testing::zero_crossing_frequency;

// The last block is clipped with min, so an input length that is not a multiple of block still
// feeds each sample exactly once.
std::vector<float> resample_all(std::uint32_t rate, std::span<const float> input, std::size_t block) {
  Resampler resampler(rate);
  std::vector<float> out;
  for (std::size_t i = 0; i < input.size(); i += block) {
    resampler.process(input.subspan(i, std::min(block, input.size() - i)), out);
  }
  return out;
}

// Expected step is rate / 16000, e.g. 44100 gives 2.75625; cutoff is 7000 / rate, except at 8000,
// where 7000 / 8000 would exceed 0.5 and the table expects 0.5.
struct RateCase {
  std::uint32_t rate;
  double step;
  double cutoff;
};

class ResamplerRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(ResamplerRates, StepCutoffAndUnitGainKernel) {
  const auto& c = GetParam();
  Resampler r(c.rate);
  EXPECT_DOUBLE_EQ(r.step(), c.step);
  EXPECT_DOUBLE_EQ(r.cutoff(), c.cutoff);
  // A fresh resampler reads centred on input sample 31, which matches the 31 history samples noted
  // in the 48 kHz test.
  EXPECT_DOUBLE_EQ(r.position(), 31.0);
  EXPECT_EQ(r.pending(), 0u);
  float sum = 0.0f;
  for (float tap : r.kernel()) sum += tap;
  // Taps summing to 1 give unit gain for a constant signal; the loop below requires the kernel to
  // be symmetric about its centre.
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  for (int k = 0; k < Resampler::kTaps; ++k) {
    EXPECT_FLOAT_EQ(r.kernel()[k], r.kernel()[Resampler::kTaps - 1 - k]) << "tap " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ResamplerRates,
                         ::testing::Values(RateCase{48000, 3.0, 7000.0 / 48000.0}, RateCase{16000, 1.0, 0.4375},
                                           RateCase{8000, 0.5, 0.5}, RateCase{44100, 2.75625, 7000.0 / 44100.0},
                                           RateCase{96000, 6.0, 7000.0 / 96000.0}));

TEST(Resampler, At48kEvery4800FramesGive1600Samples) {
  Resampler r(48000);
  std::vector<float> out;
  const auto block = sine(1000, 48000, 4800);
  r.process(block, out);
  // The first 31 input samples are history only, and 32 more are needed ahead of the read position.
  EXPECT_EQ(out.size(), (4800u - 63u + 2u) / 3u);
  // Later blocks reuse the carried history, so each 4800 frames yields exactly 4800 / 3 outputs;
  // the first block gave 4739 / 3 = 1579 because reads at 31, 34, … must stay 32 below index 4800.
  for (int i = 0; i < 20; ++i) {
    const std::size_t before = out.size();
    r.process(block, out);
    EXPECT_EQ(out.size() - before, 1600u) << "block " << i;
  }
}

TEST(Resampler, At8kTheOutputIsALinearInterpolationOfTheInput) {
  Resampler r(8000);
  // The kernel is a unit impulse at tap 31, so each output can only come from interpolating
  // between the two inputs around the read position.
  for (int k = 0; k < Resampler::kTaps; ++k) {
    if (k == 31) {
      EXPECT_NEAR(r.kernel()[k], 1.0f, 1e-6f);
    } else {
      EXPECT_NEAR(r.kernel()[k], 0.0f, 1e-6f) << "tap " << k;
    }
  }
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> input(400);
  for (float& v : input) v = dist(rng);
  std::vector<float> out;
  r.process(input, out);
  ASSERT_FALSE(out.empty());
  for (std::size_t j = 0; j < out.size(); ++j) {
    // Reads advance by 0.5 from 31: output 3 sits at 32.5 and must equal the midpoint of input[32]
    // and input[33].
    const double pos = 31.0 + 0.5 * static_cast<double>(j);
    const auto i = static_cast<std::size_t>(pos);
    const double f = pos - static_cast<double>(i);
    EXPECT_NEAR(out[j], input[i] + f * (input[i + 1] - input[i]), 1e-5) << "sample " << j;
  }
}

TEST(Resampler, At16kTheFirstOutputIsCentredOnInputSample31) {
  Resampler r(16000);
  std::vector<float> impulse(200, 0.0f);
  // With step 1 the reads fall at 31, 32, …, so the impulse meets tap 31 first and tap 30 on the
  // next read; 200 inputs give 137 reads, from 31 up to 167, the last with 32 samples ahead.
  impulse[31] = 1.0f;
  std::vector<float> out;
  r.process(impulse, out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_FLOAT_EQ(out[0], r.kernel()[31]);
  EXPECT_FLOAT_EQ(out[1], r.kernel()[30]);
  EXPECT_EQ(out.size(), 200u - 63u);
}

TEST(Resampler, BlockSizesDoNotChangeTheOutput) {
  // A 44.1 kHz rate gives a non-integer step, so fractional read positions fall across every block
  // split, down to one sample per call.
  const auto input = sine(997, 44100, 44100);
  const auto whole = resample_all(44100, input, input.size());
  for (std::size_t block : {1u, 7u, 64u, 441u, 1024u}) {
    const auto split = resample_all(44100, input, block);
    ASSERT_EQ(split.size(), whole.size()) << "block " << block;
    // The read position is rebased per block, so only its last bits may differ.
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(split[i], whole[i], 1e-6f) << "block " << block;
  }
}

struct ToneCase {
  std::uint32_t rate;
  double frequency;
  double max_level_error_db;
};

class ResamplerTones : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ResamplerTones, KeepFrequencyAndLevel) {
  const auto& c = GetParam();
  const auto input = sine(c.frequency, c.rate, c.rate * 2, 0.5);
  const auto out = resample_all(c.rate, input, 480);
  // Dropping 800 outputs (50 ms at 16 kHz) from each end measures only the middle, away from both
  // edges of the signal.
  const std::span<const float> steady(out.data() + 800, out.size() - 1600);
  EXPECT_NEAR(zero_crossing_frequency(steady, 16000), c.frequency, 0.5);
  // 0.5 / sqrt(2) is the RMS of the amplitude-0.5 input sine, so 0 dB means the level passed
  // through unchanged.
  EXPECT_NEAR(db(rms(steady) / (0.5 / std::sqrt(2.0))), 0.0, c.max_level_error_db);
}

INSTANTIATE_TEST_SUITE_P(Table, ResamplerTones,
                         ::testing::Values(ToneCase{48000, 440, 0.05}, ToneCase{48000, 1000, 0.05},
                                           ToneCase{48000, 3000, 0.1}, ToneCase{44100, 440, 0.05},
                                           ToneCase{44100, 3000, 0.2}, ToneCase{96000, 1000, 0.05},
                                           ToneCase{22050, 2000, 0.3}, ToneCase{16000, 440, 0.05},
                                           ToneCase{8000, 440, 0.1}));

struct AliasCase {
  std::uint32_t rate;
  double frequency;  // above 8 kHz: would fold into the 16 kHz band
  double min_rejection_db;
};

class ResamplerAliases : public ::testing::TestWithParam<AliasCase> {};

TEST_P(ResamplerAliases, RejectsTonesAboveTheOutputBand) {
  const auto& c = GetParam();
  const auto input = sine(c.frequency, c.rate, c.rate, 0.5);
  const auto out = resample_all(c.rate, input, 480);
  const std::span<const float> steady(out.data() + 800, out.size() - 1600);
  EXPECT_LT(db(rms(steady) / (0.5 / std::sqrt(2.0))), -c.min_rejection_db);
}

INSTANTIATE_TEST_SUITE_P(Table, ResamplerAliases,
                         ::testing::Values(AliasCase{48000, 12000, 60}, AliasCase{48000, 10000, 50},
                                           AliasCase{44100, 12000, 50}, AliasCase{96000, 15000, 60}));

// A step longer than a block (a 768 kHz device fed 16 samples at a time) keeps the timing right.
TEST(Resampler, VeryHighRateInSmallBlocksKeepsTiming) {
  const std::uint32_t rate = 768000;
  const auto input = sine(1000, rate, rate, 0.5);
  const auto out = resample_all(rate, input, 16);
  // The step is 768000 / 16000 = 48, so most 16-sample blocks yield no output, yet the total must
  // stay within two samples of one read per 48 inputs.
  EXPECT_NEAR(static_cast<double>(out.size()), static_cast<double>(rate - 63) / 48.0, 2.0);
  const std::span<const float> steady(out.data() + 800, out.size() - 1600);
  EXPECT_NEAR(zero_crossing_frequency(steady, 16000), 1000.0, 0.5);
}

}  // namespace
}  // namespace tn::system_audio
