// The capture thread and the start/stop logic, driven through a scriptable audio layer.
#include <gtest/gtest.h>

#include <future>

#include "fakes.h"
#include "signals.h"
#include "system_audio/system_audio.h"

namespace tn::system_audio {
namespace {

using namespace std::chrono_literals;
using testing::FakeBackend;
using testing::FakeChannel;
using testing::FakeDevice;
using testing::LogRecorder;

// Each test builds a SystemAudioState over a scriptable fake backend and a fake channel that
// records the chunks a page would receive.
class Capture : public ::testing::Test {
 protected:
  // Every state's log lines go to the fixture's recorder, so tests can wait for and compare exact
  // lines.
  std::unique_ptr<SystemAudioState> make_state(CaptureOptions options = {}) {
    options.log_line = log.sink();
    // Exactly 2000 ms is replaced by a shorter interval so device changes and retries show up
    // quickly; any other value a test sets passes through unchanged.
    if (options.device_check_interval == std::chrono::milliseconds(2000)) options.device_check_interval = 200ms;
    if (options.reopen_delay == std::chrono::milliseconds(2000)) options.reopen_delay = 300ms;
    return std::make_unique<SystemAudioState>(backend, options);
  }

  // 48 kHz stereo DC at `level`, `frames` frames.
  static std::vector<float> dc(float level, std::size_t frames, std::size_t channels = 2) {
    return std::vector<float>(frames * channels, level);
  }

  // Shared with the state: tests push frames, swap the default device and make streams fail
  // through it, and read how many streams are open.
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
  LogRecorder log;
};

TEST_F(Capture, StartAnswersTheDeviceRateAndSendsLittleEndianChunks) {
  auto state = make_state();
  auto rate = start_blocking(*state, channel);
  ASSERT_TRUE(rate) << rate.error();
  EXPECT_EQ(*rate, 48000u);
  EXPECT_TRUE(state->has_active());
  EXPECT_TRUE(log.wait_for("[system-audio] capturing at 48000 Hz"));

  for (int i = 0; i < 10; ++i) ASSERT_TRUE(backend->push(dc(0.5f, 4800)));
  // 48000 frames give (48000 - 63 + 2) / 3 = 15979 samples: nine chunks.
  ASSERT_TRUE(channel->wait_for_messages(9));
  // The 15979 samples fill nine whole chunks; the rest stays unsent, and the pause checks that no
  // tenth chunk follows.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(channel->count(), 9u);
  for (const auto& message : channel->messages()) ASSERT_EQ(message.size(), kChunkBytes);
  // 0.5f is 0x3f000000: little-endian bytes 00 00 00 3f.
  const auto first = channel->messages().front();
  EXPECT_EQ(first[0], 0x00);
  EXPECT_EQ(first[3], 0x3f);
  for (float v : channel->samples()) ASSERT_NEAR(v, 0.5f, 1e-6f);

  // Stopping must clear the stored capture and close its stream.
  stop_running(*state);
  EXPECT_FALSE(state->has_active());
  EXPECT_EQ(backend->live_streams(), 0);
}

// Six identical 16-bit channels at 44.1 kHz must come out at 16 kHz as floats, with the tone's
// frequency within 0.5 Hz and its level within 0.05 dB of an amplitude-0.5 sine's RMS (0.5/√2,
// about 0.354).
TEST_F(Capture, OtherSampleTypesAndRatesAreConverted) {
  FakeDevice device;
  device.config = {6, 44100, SampleFormat::kI16};
  backend->set_default(device);
  auto state = make_state();
  auto rate = start_blocking(*state, channel);
  ASSERT_TRUE(rate) << rate.error();
  EXPECT_EQ(*rate, 44100u);
  const auto tone = testing::sine(440, 44100, 44100, 0.5);
  std::vector<std::int16_t> frames;
  for (float v : tone) {
    // Scaling by 32768 stays within the int16 range because the tone's peaks are 0.5, that is
    // 16384 at most.
    for (int c = 0; c < 6; ++c) frames.push_back(static_cast<std::int16_t>(std::lround(v * 32768.0f)));
  }
  ASSERT_TRUE(backend->push(frames));
  ASSERT_TRUE(channel->wait_for_messages(9));
  const auto samples = channel->samples();
  // Skips 800 samples (50 ms at 16 kHz) at each end, so only the steady part of the tone is
  // measured.
  const std::span<const float> steady(samples.data() + 800, samples.size() - 1600);
  EXPECT_NEAR(testing::zero_crossing_frequency(steady, 16000), 440.0, 0.5);
  EXPECT_NEAR(testing::db(testing::rms(steady) / (0.5 / std::sqrt(2.0))), 0.0, 0.05);
  stop_running(*state);
}

struct FirstOpenCase {
  std::string name;
  std::optional<FakeDevice> device;
  std::string error;
};

class FirstOpenFails : public Capture, public ::testing::WithParamInterface<FirstOpenCase> {};

// For each case, the first open fails with the expected text, no capture is stored, no stream
// stays open and nothing is logged.
TEST_P(FirstOpenFails, AnswersTheOpenErrorAndEndsTheThread) {
  backend->set_default(GetParam().device);
  auto state = make_state();
  auto rate = start_blocking(*state, channel);
  ASSERT_FALSE(rate);
  EXPECT_EQ(rate.error(), GetParam().error);
  EXPECT_FALSE(state->has_active());
  EXPECT_EQ(backend->live_streams(), 0);
  EXPECT_EQ(log.size(), 0u) << "a failed first open logs nothing";
}

FakeDevice with_format(SampleFormat format) {
  FakeDevice d;
  d.config.format = format;
  return d;
}
FakeDevice with_build_error() {
  FakeDevice d;
  d.build_error = "Device or resource busy";
  return d;
}
FakeDevice with_play_error() {
  FakeDevice d;
  d.play_error = "Stream refused to start";
  return d;
}

// Each test is named after its case's name field, as in
// Table/FirstOpenFails.AnswersTheOpenErrorAndEndsTheThread/I24.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstOpenFails,
    ::testing::Values(FirstOpenCase{"NoDevice", std::nullopt, "No output device"},
                      FirstOpenCase{"I24", with_format(SampleFormat::kI24), "Unsupported output sample format I24"},
                      FirstOpenCase{"U32", with_format(SampleFormat::kU32), "Unsupported output sample format U32"},
                      FirstOpenCase{"Build", with_build_error(), "Device or resource busy"},
                      FirstOpenCase{"Play", with_play_error(), "Stream refused to start"}),
    [](const auto& info) { return info.param.name; });

// A start while the system is reported unsupported must stop the running capture before it
// answers, leaving no stream open.
TEST_F(Capture, UnsupportedSystemAnswersTheGateTextAfterStoppingTheEarlierCapture) {
  auto state = make_state();
  ASSERT_TRUE(start_blocking(*state, channel));
  ASSERT_EQ(backend->live_streams(), 1);
  backend->set_supported(unexpected(std::string("System audio capture needs a running PulseAudio server")));
  auto again = start_blocking(*state, std::make_shared<FakeChannel>());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "System audio capture needs a running PulseAudio server");
  EXPECT_FALSE(state->has_active());
  EXPECT_EQ(backend->live_streams(), 0);
}

TEST_F(Capture, SlowFirstOpenTimesOutAndJoinsTheThread) {
  FakeDevice slow;
  slow.open_delay = 600ms;
  backend->set_default(slow);
  CaptureOptions options;
  // 100 ms is far below the 600 ms open, so start_blocking gives up while the thread is still
  // opening.
  options.first_open_timeout = 100ms;
  auto state = make_state(options);
  auto rate = start_blocking(*state, channel);
  ASSERT_FALSE(rate);
  EXPECT_EQ(rate.error(), "Timed out opening the output device");
  EXPECT_FALSE(state->has_active());
  // The thread finished its open, saw the stop and ended before the start answered.
  EXPECT_EQ(backend->live_streams(), 0);
  EXPECT_EQ(channel->count(), 0u);
}

// A stream error logs the error and the reopen, then reopens without waiting for the reopen delay,
// and exactly one stream stays open.
TEST_F(Capture, StreamErrorReopensAtOnceWithItsLogLines) {
  auto state = make_state();
  ASSERT_TRUE(start_blocking(*state, channel));
  // The line follows the answer to the start.
  ASSERT_TRUE(log.wait_for("[system-audio] capturing at 48000 Hz"));
  ASSERT_TRUE(backend->fail_stream("Connection terminated"));
  EXPECT_TRUE(log.wait_for("[system-audio] capturing at 48000 Hz", 2));
  EXPECT_TRUE(backend->wait_for_opens(2));
  const auto lines = log.lines();
  const std::vector<std::string> expected = {
      "[system-audio] capturing at 48000 Hz",
      "[system-audio] stream error: Connection terminated",
      "[system-audio] stream failed; reopening",
      "[system-audio] capturing at 48000 Hz",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(backend->live_streams(), 1);
  stop_running(*state);
}

TEST_F(Capture, QueueWithoutSenderReopensWithoutAMessage) {
  auto state = make_state();
  ASSERT_TRUE(start_blocking(*state, channel));
  // The line follows the answer to the start.
  ASSERT_TRUE(log.wait_for("[system-audio] capturing at 48000 Hz"));
  // When the data queue loses its sender, the capture reopens without an error line, so the only
  // lines are the two "capturing" ones.
  backend->drop_data_callback();
  ASSERT_TRUE(log.wait_for("[system-audio] capturing at 48000 Hz", 2));
  EXPECT_EQ(log.lines().size(), 2u);
  stop_running(*state);
}

TEST_F(Capture, DefaultDeviceChangeSwitchesToTheNewDevice) {
  auto state = make_state();
  ASSERT_TRUE(start_blocking(*state, channel));
  // The line follows the answer to the start.
  ASSERT_TRUE(log.wait_for("[system-audio] capturing at 48000 Hz"));
  FakeDevice headset;
  headset.id = "headset";
  headset.config = {1, 44100, SampleFormat::kF32};
  // A new default id with a different rate must be picked up within the device check interval (200
  // ms here), logging the switch and the new rate.
  backend->set_default(headset);
  ASSERT_TRUE(log.wait_for("[system-audio] capturing at 44100 Hz"));
  const std::vector<std::string> expected = {
      "[system-audio] capturing at 48000 Hz",
      "[system-audio] default output changed; switching",
      "[system-audio] capturing at 44100 Hz",
  };
  EXPECT_EQ(log.lines(), expected);
  stop_running(*state);
}

// The fixture's reopen delay is 300 ms here.
TEST_F(Capture, MissingDeviceIsRetriedEveryReopenDelayUntilOneAppears) {
  auto state = make_state();
  ASSERT_TRUE(start_blocking(*state, channel));
  // The line follows the answer to the start.
  ASSERT_TRUE(log.wait_for("[system-audio] capturing at 48000 Hz"));
  backend->set_default(std::nullopt);
  // Waiting for a second failure means there are at least five lines in all: capturing, switching,
  // two failures, then capturing again.
  ASSERT_TRUE(log.wait_for("[system-audio] reopen failed: No output device", 2));
  backend->set_default(FakeDevice{});
  ASSERT_TRUE(log.wait_for("[system-audio] capturing at 48000 Hz", 2));
  const auto lines = log.lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "[system-audio] default output changed; switching");
  EXPECT_EQ(lines[2], "[system-audio] reopen failed: No output device");
  EXPECT_EQ(lines.back(), "[system-audio] capturing at 48000 Hz");
  stop_running(*state);
}

// Even with a 10 s reopen delay, stop must return within 250 ms, because the wait checks for a
// stop between short sleeps.
TEST_F(Capture, StopDuringAReopenWaitEndsWithinOneReceiveStep) {
  CaptureOptions options;
  options.reopen_delay = 10s;
  auto state = make_state(options);
  ASSERT_TRUE(start_blocking(*state, channel));
  backend->set_default(std::nullopt);
  ASSERT_TRUE(log.wait_for("[system-audio] reopen failed: No output device"));
  std::this_thread::sleep_for(50ms);
  const auto begun = std::chrono::steady_clock::now();
  stop_running(*state);
  const auto took = std::chrono::steady_clock::now() - begun;
  // The wait sleeps 100 ms at a time; the slack is for a loaded machine, far below the 10 s wait.
  EXPECT_LT(took, 250ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_FALSE(state->has_active());
}

// At 16 kHz mono, 1063 inputs give 1000 outputs, which is below one chunk, so nothing is sent
// before the stream fails.
TEST_F(Capture, UnsentSamplesSurviveAReopenAndComeFirst) {
  FakeDevice mono;
  mono.config = {1, 16000, SampleFormat::kF32};
  backend->set_default(mono);
  auto state = make_state();
  ASSERT_TRUE(start_blocking(*state, channel));
  // n inputs give n - 63 outputs at 16 kHz: 1000 here, no chunk yet.
  ASSERT_TRUE(backend->push(std::vector<float>(1063, 0.25f)));
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(channel->count(), 0u);
  ASSERT_TRUE(backend->fail_stream("gone"));
  ASSERT_TRUE(log.wait_for("[system-audio] capturing at 16000 Hz", 2));
  // The new resampler starts afresh: 600 more outputs need 663 inputs.
  ASSERT_TRUE(backend->push(std::vector<float>(663, -0.5f)));
  ASSERT_TRUE(channel->wait_for_messages(1));
  const auto samples = channel->samples();
  ASSERT_EQ(samples.size(), kChunkSamples);
  // The first 1000 samples must be the ones from before the failure and the rest the new ones, in
  // one chunk, so samples held over are sent first.
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_NEAR(samples[i], 0.25f, 1e-6f) << i;
  for (std::size_t i = 1000; i < kChunkSamples; ++i) ASSERT_NEAR(samples[i], -0.5f, 1e-6f) << i;
  stop_running(*state);
}

TEST_F(Capture, PageGoneStopsTheCaptureButLeavesItStoredUntilTheNextStop) {
  auto state = make_state();
  ASSERT_TRUE(start_blocking(*state, channel));
  // The channel takes two messages and then closes, as when the page goes away.
  channel->close_after(2);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(backend->push(dc(0.1f, 4800)));
  ASSERT_TRUE(backend->wait_for_live_streams(0));
  EXPECT_EQ(channel->count(), 2u);
  // The capture's stream is closed, but its state stays stored until stop_running clears it.
  EXPECT_TRUE(state->has_active());
  stop_running(*state);
  EXPECT_FALSE(state->has_active());
}

TEST_F(Capture, PageGoneWhileNoDeviceStopsTheCapture) {
  CaptureOptions options;
  options.reopen_delay = 10s;
  auto state = make_state(options);
  ASSERT_TRUE(start_blocking(*state, channel));
  backend->set_default(std::nullopt);
  ASSERT_TRUE(log.wait_for("[system-audio] reopen failed: No output device"));
  // With the page gone during a 10 s reopen wait, the capture must end rather than reopen once a
  // device returns; a single "capturing" line and a stop under 100 ms show that.
  channel->close();
  backend->set_default(FakeDevice{});
  // A capture still running would reopen within the 10 s wait only if it ignored the page.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(log.count("[system-audio] capturing at 48000 Hz"), 1);
  const auto begun = std::chrono::steady_clock::now();
  stop_running(*state);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 100ms) << "the thread had already ended";
}

// Two starts race on a slow open. Both must succeed, yet only one stream survives, and only one of
// the two channels receives chunks.
TEST_F(Capture, TwoStartsAtOnceLeaveOneCapture) {
  FakeDevice slow;
  slow.open_delay = 200ms;
  backend->set_default(slow);
  auto state = make_state();
  auto other = std::make_shared<FakeChannel>();
  auto a = std::async(std::launch::async, [&] { return start_blocking(*state, channel); });
  auto b = std::async(std::launch::async, [&] { return start_blocking(*state, other); });
  auto ra = a.get();
  auto rb = b.get();
  ASSERT_TRUE(ra);
  ASSERT_TRUE(rb);
  EXPECT_TRUE(state->has_active());
  EXPECT_TRUE(backend->wait_for_live_streams(1));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(backend->live_streams(), 1);
  // Only the surviving capture's page receives chunks.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(backend->push(dc(0.1f, 4800)));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE((channel->count() > 0) != (other->count() > 0));
  stop_running(*state);
  EXPECT_EQ(backend->live_streams(), 0);
}

// A stop 100 ms into a 300 ms open finds nothing stored yet, so the start still completes and
// leaves a capture that a second stop must close.
TEST_F(Capture, StopWhileAStartWaitsFindsNothingAndTheCaptureStartsAnyway) {
  FakeDevice slow;
  slow.open_delay = 300ms;
  backend->set_default(slow);
  auto state = make_state();
  auto start = std::async(std::launch::async, [&] { return start_blocking(*state, channel); });
  std::this_thread::sleep_for(100ms);
  stop_running(*state);
  auto rate = start.get();
  ASSERT_TRUE(rate);
  EXPECT_TRUE(state->has_active());
  EXPECT_EQ(backend->live_streams(), 1);
  // The page stops it again once the start has answered.
  stop_running(*state);
  EXPECT_EQ(backend->live_streams(), 0);
}

TEST_F(Capture, StoppingWithNothingStoredDoesNothing) {
  auto state = make_state();
  stop_running(*state);
  EXPECT_FALSE(state->has_active());
}

TEST_F(Capture, CaptureThreadIsNamed) {
  auto state = make_state();
  std::string name;
  std::mutex m;
  CaptureOptions options;
  // The log callback runs on the capture thread, so reading the current thread's name here gives
  // that thread's name; the mutex guards `name` against the test thread reading it.
  options.log_line = [&](const std::string&) {
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    std::lock_guard lock(m);
    name = buf;
  };
  // Built directly so that this callback, not the fixture's recorder, receives the log lines.
  SystemAudioState named(backend, options);
  ASSERT_TRUE(start_blocking(named, channel));
  stop_running(named);
  std::lock_guard lock(m);
  EXPECT_EQ(name, "system-audio");
}

}  // namespace
}  // namespace tn::system_audio
