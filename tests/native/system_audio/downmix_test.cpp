/*
 * Checks the path from a device buffer to the mono floats the capture posts. sample_to_float maps
 * each sample type onto -1..1: signed integers are scaled by their full range, unsigned ones are
 * re-centred on their midpoint first, and floats pass through. downmix averages each interleaved
 * frame into one float. make_data_callback binds a format, a channel count and a queue sender into
 * a callback that turns each raw byte buffer into one MonoBlock on that queue, and it refuses
 * formats that have no conversion.
 */
#include "system_audio/downmix.h"

#include <gtest/gtest.h>

#include <limits>

namespace tn::system_audio {
namespace {

// The table pins the scales: int16 divides by 32768 (16384 → 0.5), int32 by 2^31 (1073741824 →
// 0.5), uint8 subtracts 128 then divides by 128 (192 → 64/128 = 0.5), and uint16 subtracts 32768
// (49152 → 16384/32768 = 0.5).
TEST(SampleConversion, TableOfSampleTypes) {
  EXPECT_FLOAT_EQ(sample_to_float(std::int16_t{-32768}), -1.0f);
  EXPECT_FLOAT_EQ(sample_to_float(std::int16_t{16384}), 0.5f);
  EXPECT_FLOAT_EQ(sample_to_float(std::int16_t{32767}), 32767.0f / 32768.0f);
  EXPECT_FLOAT_EQ(sample_to_float(std::numeric_limits<std::int32_t>::min()), -1.0f);
  EXPECT_FLOAT_EQ(sample_to_float(std::int32_t{1073741824}), 0.5f);
  EXPECT_FLOAT_EQ(sample_to_float(std::uint8_t{0}), -1.0f);
  EXPECT_FLOAT_EQ(sample_to_float(std::uint8_t{128}), 0.0f);
  EXPECT_FLOAT_EQ(sample_to_float(std::uint8_t{192}), 0.5f);
  EXPECT_FLOAT_EQ(sample_to_float(std::uint16_t{0}), -1.0f);
  EXPECT_FLOAT_EQ(sample_to_float(std::uint16_t{32768}), 0.0f);
  EXPECT_FLOAT_EQ(sample_to_float(std::uint16_t{49152}), 0.5f);
  // Exact equality, not FLOAT_EQ: f32 must come through bit for bit and f64 must equal a plain
  // cast to float.
  EXPECT_EQ(sample_to_float(0.123456789f), 0.123456789f);
  EXPECT_EQ(sample_to_float(0.1), static_cast<float>(0.1));
}

TEST(Downmix, AveragesEachFrameOverTheChannelCount) {
  const std::vector<float> stereo = {0.5f, 0.25f, -1.0f, 1.0f, 0.2f, 0.4f};
  // Frames (0.5, 0.25) → 0.375, (-1, 1) → 0 and (0.2, 0.4) → 0.3.
  EXPECT_EQ(downmix<float>(stereo, 2), (MonoBlock{0.375f, 0.0f, (0.2f + 0.4f) / 2.0f}));
  // A shorter last frame is still divided by the channel count.
  const std::vector<float> ragged = {0.5f, 0.5f, 0.5f};
  // The last frame holds a single 0.5, and 0.5 / 2 = 0.25, so a missing sample counts as zero.
  EXPECT_EQ(downmix<float>(ragged, 2), (MonoBlock{0.5f, 0.25f}));
  // Zero reported channels count as one.
  EXPECT_EQ(downmix<float>(ragged, 0), (MonoBlock{0.5f, 0.5f, 0.5f}));
  // Five samples of 0.5 and one of -1.0 over six channels: (2.5 − 1) / 6 = 0.25.
  const std::vector<std::int16_t> six = {16384, 16384, 16384, 16384, 16384, -32768};
  EXPECT_EQ(downmix<std::int16_t>(six, 6), (MonoBlock{(0.5f * 5.0f - 1.0f) / 6.0f}));
}

// The u8 frames trace as (0, 255) → (-1 + 127/128) / 2, (128, 128) → 0 and (192, 192) → 0.5.
TEST(Downmix, DataCallbackPostsOneMonoBlockPerCall) {
  auto queue = BlockQueue::create();
  auto callback = make_data_callback(SampleFormat::kU8, 2, BlockQueue::Sender(queue));
  ASSERT_TRUE(callback);
  const std::vector<std::uint8_t> frames = {0, 255, 128, 128, 192, 192};
  (*callback)(std::as_bytes(std::span(frames)));
  // A zero timeout means the block must already be queued when the callback returns.
  auto got = queue->receive_for(std::chrono::milliseconds(0));
  ASSERT_EQ(got.status, BlockQueue::Status::kBlock);
  EXPECT_EQ(got.block, (MonoBlock{(-1.0f + 127.0f / 128.0f) / 2.0f, 0.0f, 0.5f}));
  // Dropping the callback lets go of the queue's last sender.
  *callback = nullptr;
  // Once the callback's function is cleared the queue has no sender left, so receive reports
  // kDisconnected instead of timing out.
  EXPECT_EQ(queue->receive_for(std::chrono::milliseconds(0)).status, BlockQueue::Status::kDisconnected);
}

// Each refused format's name appears in the error text.
TEST(Downmix, FormatsTheCaptureDoesNotTakeAreNamed) {
  for (auto [format, text] : {std::pair{SampleFormat::kI24, "Unsupported output sample format I24"},
                              std::pair{SampleFormat::kU32, "Unsupported output sample format U32"},
                              std::pair{SampleFormat::kI8, "Unsupported output sample format I8"},
                              std::pair{SampleFormat::kI64, "Unsupported output sample format I64"},
                              std::pair{SampleFormat::kU64, "Unsupported output sample format U64"}}) {
    auto callback = make_data_callback(format, 2, BlockQueue::Sender(BlockQueue::create()));
    ASSERT_FALSE(callback);
    EXPECT_EQ(callback.error(), text);
  }
  // These six formats are the ones sample_to_float converts, and each must yield a callback.
  for (auto format : {SampleFormat::kI16, SampleFormat::kI32, SampleFormat::kU8, SampleFormat::kU16, SampleFormat::kF32,
                      SampleFormat::kF64}) {
    EXPECT_TRUE(make_data_callback(format, 2, BlockQueue::Sender(BlockQueue::create()))) << sample_format_name(format);
  }
}

}  // namespace
}  // namespace tn::system_audio
