// The two command bodies as the router calls them.
#include "lib/commands.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "system_audio/system_audio.h"
#include "test_app.h"

namespace tn::system_audio {
namespace {

using testing::FakeBackend;
using testing::FakeChannel;
using testing::FakeDevice;

// Each test gets a fresh fake backend and a SystemAudioState built on it, registered with the test
// app under the name the commands look up.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    state = std::make_shared<SystemAudioState>(backend);
    app.state().manage(state, "SystemAudioState");
  }
  // TearDown runs even after a failed ASSERT, so a capture a test started is passed to
  // stop_running before the fixture's backend and app are destroyed.
  void TearDown() override { stop_running(*state); }

  testing::TestApp app;
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::shared_ptr<SystemAudioState> state;
};

TEST_F(Commands, StartAnswersTheDeviceRateAsANumberAndStopAnswersNull) {
  FakeDevice device;
  // The second field is the rate: 44100 differs from the fake's default 48000, so the answer can
  // only have come from this device's config.
  device.config = {2, 44100, SampleFormat::kF32};
  backend->set_default(device);
  auto channel = std::make_shared<FakeChannel>();
  auto started = commands::system_audio_start(app, channel);
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(*started, nlohmann::json(44100));
  // Comparing with json(44100) checks the value; this line also pins the JSON number kind to
  // unsigned.
  EXPECT_TRUE(started->is_number_unsigned());
  EXPECT_TRUE(state->has_active());

  auto stopped = commands::system_audio_stop(app);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->is_null());
  EXPECT_FALSE(state->has_active());
  // Zero live streams means the stop destroyed the fake stream, whose destructor removes its slot
  // from the backend.
  EXPECT_EQ(backend->live_streams(), 0);
  // Stopping again, with nothing running, is still a plain null.
  auto again = commands::system_audio_stop(app);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->is_null());
}

TEST_F(Commands, StartAnswersTheOpenErrorText) {
  // With no default device the fake backend fails with kNoOutputDevice, and the start command
  // passes that text through unchanged.
  backend->set_default(std::nullopt);
  auto started = commands::system_audio_start(app, std::make_shared<FakeChannel>());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "No output device");
}

// A bare TestApp that manages no SystemAudioState: both commands must fail with the registry's
// message.
TEST(CommandsWithoutState, AnswerTheRegistryError) {
  testing::TestApp app;
  auto started = commands::system_audio_start(app, std::make_shared<FakeChannel>());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "state not managed for type `SystemAudioState`");
  auto stopped = commands::system_audio_stop(app);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "state not managed for type `SystemAudioState`");
}

}  // namespace
}  // namespace tn::system_audio
