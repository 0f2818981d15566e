/*
 * Tests decode_wav, which turns WAV bytes into mono 16 kHz float samples. Integer PCM is divided
 * by 2^(bits-1), floats are kept but made finite and clipped to [-1, 1], and channels are averaged
 * per frame. Audio shorter than 17600 samples is zero-padded to that length. Refusals start with
 * "unreadable WAV audio: ", and a truncated data chunk keeps the whole samples present.
 */
#include "offline_whisper/wav_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "wav_builder.h"

namespace tn::offline_whisper {
namespace {

using testing::float_bytes;
using testing::make_wav;
using testing::pcm_bytes;
using testing::wav_pcm16;
using testing::WavFormat;

// 17600 samples is 1.1 s at 16 kHz, the minimum length decode_wav returns.
constexpr std::size_t kPadded = 17600;

// Truncates a file to n bytes to imitate a damaged download or write.
std::vector<std::uint8_t> cut_after(std::vector<std::uint8_t> bytes, std::size_t n) {
  bytes.resize(n);
  return bytes;
}

// rfind from position 0 can only match at the start, so this is a prefix test.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

struct DepthCase {
  std::uint16_t bits;
  double tolerance;
};

class IntegerDepths : public ::testing::TestWithParam<DepthCase> {};

// The five values repeated 4000 times give 20000 samples, above 17600, and the 16000 Hz rate needs
// no resampling, so the size stays exact and only the first five are compared.
TEST_P(IntegerDepths, ScalesBySignedFullRange) {
  const std::vector<double> in{-1.0, -0.5, 0.0, 0.25, 0.5};
  std::vector<double> longer;
  for (int i = 0; i < 4000; ++i) longer.insert(longer.end(), in.begin(), in.end());
  auto out = decode_wav(make_wav(WavFormat{1, 1, 16000, GetParam().bits}, pcm_bytes(longer, GetParam().bits)));
  ASSERT_TRUE(out.has_value()) << out.error();
  ASSERT_EQ(out->size(), 20000u);
  for (std::size_t i = 0; i < in.size(); ++i) EXPECT_NEAR((*out)[i], in[i], GetParam().tolerance) << i;
  EXPECT_EQ((*out)[0], -1.0f);  // the most negative value is exactly -1 at every depth
}

INSTANTIATE_TEST_SUITE_P(Depths, IntegerDepths,
                         ::testing::Values(DepthCase{8, 1e-9}, DepthCase{16, 1e-9}, DepthCase{24, 1e-9},
                                           DepthCase{32, 1e-7}));

TEST(DecodeWav, SixteenBitIsDividedBy32768) {
  // Little-endian pairs give 1, 32767 and -32768, so the most negative value maps exactly to -1
  // and the largest stays below 1.
  auto out = decode_wav(make_wav(WavFormat{1, 1, 16000, 16}, {0x01, 0x00, 0xFF, 0x7F, 0x00, 0x80}));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ((*out)[0], 1.0f / 32768.0f);
  EXPECT_EQ((*out)[1], 32767.0f / 32768.0f);
  EXPECT_EQ((*out)[2], -1.0f);
}

TEST(DecodeWav, FloatSamplesAreTakenAsStoredWithinRange) {
  // Format tag 3 with 32 bits is IEEE float, and in-range values come back bit for bit.
  auto out = decode_wav(make_wav(WavFormat{3, 1, 16000, 32}, float_bytes({0.123f, -0.75f, 1.0f})));
  ASSERT_TRUE(out.has_value()) << out.error();
  EXPECT_EQ((*out)[0], 0.123f);
  EXPECT_EQ((*out)[1], -0.75f);
  EXPECT_EQ((*out)[2], 1.0f);
}

TEST(DecodeWav, NonFiniteAndHugeFloatSamplesAreSilencedOrClipped) {
  const float inf = std::numeric_limits<float>::infinity();
  // NaN and both infinities become 0, while 1e30 and -3 are clipped to 1 and -1.
  auto out = decode_wav(make_wav(WavFormat{3, 1, 16000, 32},
                                 float_bytes({std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -3.0f})));
  ASSERT_TRUE(out.has_value()) << out.error();
  EXPECT_EQ((*out)[0], 0.0f);
  EXPECT_EQ((*out)[1], 0.0f);
  EXPECT_EQ((*out)[2], 0.0f);
  EXPECT_EQ((*out)[3], 1.0f);
  EXPECT_EQ((*out)[4], -1.0f);
}

TEST(DecodeWav, ShortAudioIsPaddedWithZerosTo17600) {
  // The first 8000 samples keep their value and zeros follow up to 17600. The last line shows that
  // 17601 samples are neither padded nor cut.
  auto out = decode_wav(wav_pcm16(std::vector<double>(8000, 0.5)));  // 0.5 s
  ASSERT_TRUE(out.has_value());
  ASSERT_EQ(out->size(), kPadded);
  EXPECT_EQ((*out)[7999], 0.5f);
  EXPECT_EQ((*out)[8000], 0.0f);
  EXPECT_EQ(out->back(), 0.0f);
  EXPECT_EQ(decode_wav(wav_pcm16(std::vector<double>(kPadded + 1, 0.5)))->size(), kPadded + 1);
}

TEST(DecodeWav, ChannelsAreAveragedFrameByFrame) {
  // stereo frames (0.5, -0.25) and (0.25, 0.25); three channels (0.75, 0, -0.25)
  auto stereo = decode_wav(wav_pcm16({0.5, -0.25, 0.25, 0.25}, 16000, 2));
  ASSERT_TRUE(stereo.has_value());
  // Frame one is (0.5 - 0.25) / 2 = 0.125 and frame two is (0.25 + 0.25) / 2 = 0.25. Index 2 is
  // padding.
  EXPECT_EQ((*stereo)[0], 0.125f);
  EXPECT_EQ((*stereo)[1], 0.25f);
  EXPECT_EQ((*stereo)[2], 0.0f);
  auto three = decode_wav(wav_pcm16({0.75, 0.0, -0.25}, 16000, 3));
  ASSERT_TRUE(three.has_value());
  // (0.75 + 0 - 0.25) / 3 = 0.5 / 3 is not exact in binary, so a float tolerance is used.
  EXPECT_FLOAT_EQ((*three)[0], 0.5f / 3.0f);
}

// 441000 stereo frames at 44100 Hz is 10 s. After averaging, floor(441000 * 16000 / 44100) =
// 160000 samples, well above the padding minimum.
TEST(DecodeWav, Stereo44kTenSecondsBecomes160000Samples) {
  std::vector<double> frames;
  for (int i = 0; i < 441000; ++i) {
    const double v = 0.5 * std::sin(i * 0.01);
    frames.push_back(v);
    frames.push_back(v);
  }
  auto out = decode_wav(wav_pcm16(frames, 44100, 2));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->size(), 160000u);
}

// An empty data chunk is valid and gives the minimum-length silence, not an error.
TEST(DecodeWav, NoSamplesGiveSilenceOfMinimumLength) {
  auto empty = decode_wav(wav_pcm16({}));
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(*empty, std::vector<float>(kPadded, 0.0f));
}

// Only the shared error prefix is checked; the detail after it is free to vary.
TEST(DecodeWav, RefusesWhatIsNotReadableWav) {
  // Sun .au header: 16-bit PCM, 8 kHz, mono; libsndfile reads it, but it is not WAV.
  const std::vector<std::uint8_t> au{'.', 's', 'n', 'd', 0,    0,    0, 24, 0, 0, 0, 4, 0, 0,
                                     0,   3,   0,   0,   0x1F, 0x40, 0, 0,  0, 1, 0, 0, 0, 0};
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  for (const Case& c : {
           // Byte 20 ends just after the fmt chunk header, so its body is missing. Byte 36 ends
           // just where the data chunk header would start.
           Case{"empty", {}},
           Case{"garbage", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
           Case{"cut in fmt", cut_after(wav_pcm16({0.1, 0.2}), 20)},
           Case{"cut before data", cut_after(wav_pcm16({0.1, 0.2}), 36)},
           Case{"au", au},
           Case{"a-law", make_wav(WavFormat{6, 1, 8000, 8}, std::vector<std::uint8_t>(100, 0x55))},
           Case{"rate 500", make_wav(WavFormat{1, 1, 500, 16}, pcm_bytes(std::vector<double>(100, 0.1), 16))},
           // The reader refuses a header without a rate rather than guess one.
           Case{"rate 0", make_wav(WavFormat{1, 1, 0, 16}, pcm_bytes(std::vector<double>(100, 0.5), 16))},
       }) {
    // Each case must fail outright, with no partial samples returned.
    auto out = decode_wav(c.bytes);
    ASSERT_FALSE(out.has_value()) << c.name;
    EXPECT_TRUE(starts_with(out.error(), "unreadable WAV audio: ")) << c.name << ": " << out.error();
  }
}

// 20000 samples are 40000 data bytes. Removing 2001 leaves 37999 bytes, which is 18999 whole
// samples plus one stray byte that is dropped, even though the header still claims 40000.
TEST(DecodeWav, ADataChunkCutShortKeepsTheSamplesPresent) {
  auto wav = wav_pcm16(std::vector<double>(20000, 0.25));
  wav.resize(wav.size() - 2 * 1000 - 1);  // 1000.5 samples missing
  auto out = decode_wav(wav);
  ASSERT_TRUE(out.has_value()) << out.error();
  EXPECT_EQ(out->size(), 18999u);
  EXPECT_EQ(out->back(), 0.25f);
}

}  // namespace
}  // namespace tn::offline_whisper
