// System-audio capture against a real PulseAudio server (tests/env/start-pulse.sh starts one):
// known signals are played with paplay and must come back through system_audio_start.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fakes.h"
#include "lib/commands.h"
#include "signals.h"
#include "system_audio/pulse_backend.h"
#include "system_audio/system_audio.h"
#include "test_app.h"

namespace tn::system_audio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeChannel;
using testing::LogRecorder;

// status is pclose's raw wait status, or -1 if popen failed.
struct CommandResult {
  int status;
  std::string out;
};

CommandResult run(const std::string& command) {
  CommandResult result{-1, {}};
  // stderr is merged in, so a failing command's diagnostics show up in the assertion message.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) result.out.append(buf, n);
  // pclose returns a wait status, which is 0 only for a normal exit with code 0.
  result.status = pclose(pipe);
  return result;
}

std::string must_run(const std::string& command) {
  auto result = run(command);
  // A non-fatal check: the test goes on and the output is returned even when the command failed.
  EXPECT_EQ(result.status, 0) << command << "\n" << result.out;
  return result.out;
}

// Starts `command` in the background and gives its PID.
pid_t spawn(const std::string& command) {
  // The command is placed inside single quotes, so it must not contain one. $! prints the
  // background job's PID, and stol reads the leading digits and ignores the trailing newline.
  auto out = must_run("sh -c '" + command + " >/dev/null 2>&1 & echo $!'");
  return static_cast<pid_t>(std::stol(out));
}

void kill_and_wait(pid_t pid) {
  // kill with 0 or a negative pid signals whole process groups; PrivateServer keeps -1 when
  // nothing runs, so such values are turned away here.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // kill(pid, 0) only probes whether the process exists. The loop gives SIGTERM up to 50 × 20 ms =
  // 1 s before SIGKILL is sent.
  for (int i = 0; i < 50 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(20ms);
  if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
}

// Reads raw native floats as sox writes them with -e floating-point -b 32; a trailing partial
// float is dropped.
std::vector<float> read_f32(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

// Source indexes of the record streams this program holds on the server.
std::vector<std::string> our_record_sources() {
  std::vector<std::string> sources;
  std::istringstream in(run("pactl list source-outputs").out);
  std::string line, source;
  // Each "Source Output #" line starts a block and resets source. The block's "Source: " line,
  // found near the start of a line, gives its source index, and a TavroNotes application.name line
  // records that index. This relies on the Source line coming before the properties within a
  // block.
  while (std::getline(in, line)) {
    if (line.find("Source Output #") == 0) source.clear();
    // The position check keeps a match deep inside a line from being taken as the block's own
    // Source field.
    if (auto at = line.find("Source: "); at != std::string::npos && line.find("Source: ") < 3) {
      source = line.substr(at + 8);
    }
    if (line.find("application.name = \"TavroNotes\"") != std::string::npos) sources.push_back(source);
  }
  return sources;
}

std::string source_index(const std::string& name) {
  std::istringstream in(run("pactl list short sources").out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string index, source_name;
    fields >> index >> source_name;
    // pactl's short listing puts the index first and the name second; an empty string means no
    // source has that name.
    if (source_name == name) return index;
  }
  return {};
}

class RealPulse : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a server the test fails unless skipping was asked for with TN_ALLOW_SKIP_REAL=1.
    if (std::getenv("PULSE_SERVER") == nullptr) {
      const char* allow = std::getenv("TN_ALLOW_SKIP_REAL");
      if (allow != nullptr && std::string(allow) == "1") GTEST_SKIP() << "PULSE_SERVER is not set";
      FAIL() << "PULSE_SERVER is not set: run the tests inside tests/env/test-env.sh (which sources "
                "tests/env/start-pulse.sh), or set TN_ALLOW_SKIP_REAL=1 to skip the real-server tests";
    }
    // The PID and test name keep the scratch directory apart from other runs and other tests.
    dir = fs::temp_directory_path() / ("tn-sa-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    CaptureOptions options;
    options.log_line = log.sink();
    // The backend is built without an address, unlike the private-server test, and the log sink
    // records every diagnostic line.
    state = std::make_shared<SystemAudioState>(std::make_shared<PulseBackend>(), options);
    app.state().manage(state, "SystemAudioState");
  }

  void TearDown() override {
    // Order: stop the capture first, then the player processes, then unload modules newest first,
    // then put back the environment's default sink and source, which some tests change.
    if (state) stop_running(*state);
    for (pid_t pid : pids) kill_and_wait(pid);
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) run("pactl unload-module " + *it);
    if (std::getenv("PULSE_SERVER") != nullptr) {
      run("pactl set-default-sink tn_speakers");
      run("pactl set-default-source tn_speakers.monitor");
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  std::string load_module(const std::string& args) {
    auto index = must_run("pactl load-module " + args);
    while (!index.empty() && (index.back() == '\n' || index.back() == ' ')) index.pop_back();
    modules.push_back(index);
    return index;
  }

  // A null sink kept rendering in small blocks, like the environment's default sink.
  void add_sink(const std::string& name, int rate) {
    load_module("module-null-sink sink_name=" + name + " rate=" + std::to_string(rate) + " channels=2");
    // pacat plays /dev/zero in 20 ms blocks, so the null sink keeps rendering silence while no
    // test sound plays.
    pids.push_back(spawn("pacat --playback --device=" + name + " --format=s16le --rate=" + std::to_string(rate) +
                         " --channels=2 --latency-msec=20 </dev/zero"));
  }

  std::uint32_t start() {
    auto started = commands::system_audio_start(app, channel);
    EXPECT_TRUE(started) << (started ? "" : started.error());
    // A failed start gives 0, so the caller's ASSERT_EQ against a rate fails.
    return started ? started->get<std::uint32_t>() : 0;
  }

  // Samples captured from now on while `play` runs, plus `tail` afterwards.
  std::vector<float> capture_while(const std::string& play, std::chrono::milliseconds tail = 500ms) {
    // Only samples that arrive after this count are returned. must_run blocks until the player
    // exits, and the tail lets the last chunks reach the channel.
    const std::size_t before = channel->samples().size();
    must_run(play);
    std::this_thread::sleep_for(tail);
    auto all = channel->samples();
    return std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }

  fs::path dir;
  testing::TestApp app;
  LogRecorder log;
  std::shared_ptr<SystemAudioState> state;
  std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
  std::vector<std::string> modules;
  std::vector<pid_t> pids;
};

TEST_F(RealPulse, PlayedToneArrivesAt440HzAndItsLevel) {
  const auto tone = dir / "tone.wav";
  // -6.02 dBFS: amplitude 0.5 on both channels.
  must_run("sox -n -r 48000 -c 2 -b 16 " + tone.string() + " synth 1.5 sine 440 gain -h -6.0206");
  // The command answers the device rate, 48000, and the log line confirms the stream is running.
  ASSERT_EQ(start(), 48000u);
  EXPECT_TRUE(log.wait_for("[system-audio] capturing at 48000 Hz"));
  const auto captured = capture_while("paplay " + tone.string());
  // Every message the page receives is exactly kChunkBytes long.
  for (const auto& message : channel->messages()) ASSERT_EQ(message.size(), kChunkBytes);

  const auto loud = testing::loud_part(captured, 0.1);
  // The analysis below works at 16000 samples per second, so 16000 samples is one second of tone.
  ASSERT_GT(loud.size(), 16000u) << "less than a second of the tone came back";
  // Dropping 800 samples (50 ms at 16 kHz) from each end keeps the tone's edges out of the
  // measurement.
  const auto steady = loud.subspan(800, loud.size() - 1600);
  EXPECT_NEAR(testing::zero_crossing_frequency(steady, 16000), 440.0, 0.5);
  // A sine of amplitude 0.5 has an RMS of 0.5/√2 ≈ 0.354; a ratio within 0.1 dB of that means the
  // level came through unchanged.
  EXPECT_NEAR(testing::db(testing::rms(steady) / (0.5 / std::sqrt(2.0))), 0.0, 0.1);
}

TEST_F(RealPulse, PlayedSpeechCorrelatesWithTheSource) {
  const auto speech = dir / "speech.wav";
  const auto played = dir / "speech48.wav";
  must_run("espeak-ng -w " + (dir / "espeak.wav").string() +
           " 'The quarterly meeting starts at nine. Please bring the budget figures and the new schedule.'");
  must_run("sox " + (dir / "espeak.wav").string() + " -r 48000 -c 2 -b 16 " + played.string() + " gain -3");
  // References at 16 kHz from the three 48 kHz phases, so a sub-sample offset of the capture
  // does not count against it.
  std::vector<std::vector<float>> references;
  // sox trim with an "s" suffix counts samples, so the references start 0, 1 and 2 samples in at
  // 48 kHz. After the 3:1 rate change each is offset by a third of an output sample.
  for (int phase = 0; phase < 3; ++phase) {
    const auto ref = dir / ("ref" + std::to_string(phase) + ".f32");
    must_run("sox " + played.string() + " -c 1 -t raw -e floating-point -b 32 " + ref.string() + " trim " +
             std::to_string(phase) + "s rate -v 16000");
    references.push_back(read_f32(ref));
    ASSERT_GT(references.back().size(), 16000u);
  }

  ASSERT_EQ(start(), 48000u);
  const auto captured = capture_while("paplay " + played.string());

  // Index of the first sample louder than 0.02, or -1 for silence.
  auto onset = [](const std::vector<float>& x) -> long {
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (std::fabs(x[i]) > 0.02f) return static_cast<long>(i);
    }
    return -1;
  };
  const long captured_onset = onset(captured);
  ASSERT_GE(captured_onset, 0) << "nothing of the speech came back";

  double best = 0.0;
  for (const auto& ref : references) {
    // lag0 lines up the two onsets; the search covers ±200 samples (12.5 ms at 16 kHz) around it
    // for each reference.
    const long lag0 = captured_onset - onset(ref);
    for (long lag = lag0 - 200; lag <= lag0 + 200; ++lag) {
      double cross = 0.0, energy_c = 0.0, energy_r = 0.0;
      for (std::size_t i = 0; i < ref.size(); ++i) {
        const long at = lag + static_cast<long>(i);
        // Positions outside the capture count as silence.
        const double c =
            at >= 0 && at < static_cast<long>(captured.size()) ? captured[static_cast<std::size_t>(at)] : 0.0;
        cross += c * ref[i];
        energy_c += c * c;
        energy_r += static_cast<double>(ref[i]) * ref[i];
      }
      // Normalised cross-correlation: 1.0 means the same waveform up to scale. Lags that cover
      // only silence in the capture are skipped, since energy_c is zero there.
      if (energy_c > 0.0) best = std::max(best, cross / std::sqrt(energy_c * energy_r));
    }
  }
  std::fprintf(stderr, "speech correlation %.4f\n", best);
  EXPECT_GE(best, 0.98);
}

TEST_F(RealPulse, FollowsTheDefaultSinkAndNeverRecordsAMicrophoneInstead) {
  add_sink("tn_test_a", 48000);
  add_sink("tn_test_b", 44100);
  // A null source made the default source stands in for a microphone: a capture that fell back to
  // the default source would record it.
  load_module("module-null-source source_name=tn_fake_mic rate=48000 channels=2");
  must_run("pactl set-default-source tn_fake_mic");
  must_run("pactl set-default-sink tn_test_a");
  ASSERT_EQ(start(), 48000u);
  ASSERT_TRUE(log.wait_for("[system-audio] capturing at 48000 Hz"));

  // Switch the default sink: a reopen on it within the 2 s check (plus the open).
  auto switched_at = std::chrono::steady_clock::now();
  must_run("pactl set-default-sink tn_test_b");
  ASSERT_TRUE(log.wait_for("[system-audio] capturing at 44100 Hz", 1, 4s));
  // The default sink is checked every 2 s, so the switch plus the open must finish within 3 s.
  EXPECT_LT(std::chrono::steady_clock::now() - switched_at, 3s);
  {
    const auto lines = log.lines();
    ASSERT_GE(lines.size(), 3u);
    // The capturing line is the last one, and the switch notice must come just before it.
    EXPECT_EQ(lines[lines.size() - 2], "[system-audio] default output changed; switching");
  }

  // Unload the sink under the stream: the stream fails instead of moving to the microphone, and
  // the capture reopens on the server's new default sink.
  const std::size_t before_unload = log.size();
  // The fake microphone's index is taken while it exists, to compare against the record streams
  // later.
  const std::string fake_mic = source_index("tn_fake_mic");
  ASSERT_FALSE(fake_mic.empty());
  // modules[1] is tn_test_b's null sink (loaded after tn_test_a and before the microphone); it is
  // erased so TearDown does not unload it again.
  must_run("pactl unload-module " + modules[1]);
  modules.erase(modules.begin() + 1);
  auto error = log.wait_for_prefix("[system-audio] stream error: ", before_unload, 4s);
  ASSERT_TRUE(error) << "the stream did not fail when its sink went away";
  EXPECT_TRUE(log.wait_for_prefix("[system-audio] stream failed; reopening", before_unload, 1s));
  // Only lines after the unload count, so this 48000 Hz line is the reopen onto a 48 kHz sink.
  ASSERT_TRUE(log.wait_for_prefix("[system-audio] capturing at 48000 Hz", before_unload, 3s));
  for (const auto& source : our_record_sources()) EXPECT_NE(source, fake_mic) << "recording the microphone";

  // What the new default sink plays is what comes back.
  const auto tone = dir / "tone.wav";
  must_run("sox -n -r 48000 -c 2 -b 16 " + tone.string() + " synth 1.0 sine 1000 gain -h -6.0206");
  const auto captured = capture_while("paplay " + tone.string());
  const auto loud = testing::loud_part(captured, 0.1);
  ASSERT_GT(loud.size(), 8000u) << "the new default sink's sound did not come back";
  // A 1000 Hz tone instead of 440, with a 1 Hz tolerance, confirms this sound came from the new
  // default sink.
  EXPECT_NEAR(testing::zero_crossing_frequency(loud.subspan(800, loud.size() - 1600), 16000), 1000.0, 1.0);
}

TEST_F(RealPulse, PageGoneEndsTheRecordStream) {
  ASSERT_EQ(start(), 48000u);
  // Two messages show that the stream is delivering before the page goes away.
  ASSERT_TRUE(channel->wait_for_messages(2));
  EXPECT_EQ(our_record_sources().size(), 1u);
  channel->close();
  bool gone = false;
  // Polls for up to 40 × 50 ms = 2 s for the record stream to leave the server.
  for (int i = 0; i < 40 && !gone; ++i) {
    std::this_thread::sleep_for(50ms);
    gone = our_record_sources().empty();
  }
  EXPECT_TRUE(gone) << "the record stream outlived its page";
  EXPECT_TRUE(state->has_active()) << "kept until the next stop joins the finished thread";
}

// A server of the test's own, so it can be killed and started again.
class PrivateServer {
 public:
  // The server's socket lives in this directory's runtime folder, which address() points to.
  explicit PrivateServer(fs::path dir) : dir_(std::move(dir)) { fs::create_directories(dir_ / "runtime"); }
  // The destructor stops the server, so a test that fails early does not leave it running.
  ~PrivateServer() { stop(); }
  std::string address() const { return "unix:" + (dir_ / "runtime" / "native").string(); }
  void start() {
    const std::string env = "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string() + " HOME=" + dir_.string() +
                            " PULSE_STATE_PATH=" + dir_.string() + " DBUS_SESSION_BUS_ADDRESS=disabled:";
    // -n skips the default configuration, so only the unix socket with anonymous access and one 48
    // kHz null sink are loaded; --exit-idle-time=-1 keeps the server alive without clients.
    pid_ = spawn(env + " pulseaudio --daemonize=no --system=no --use-pid-file=no --exit-idle-time=-1 -n" +
                 " -L \"module-native-protocol-unix auth-anonymous=1 socket=" + (dir_ / "runtime" / "native").string() +
                 "\" -L \"module-null-sink sink_name=private rate=48000 channels=2\"");
    // Waits up to 100 × 50 ms = 5 s for pactl to reach the server.
    for (int i = 0; i < 100; ++i) {
      if (run("PULSE_SERVER=" + address() + " pactl info").status == 0) return;
      std::this_thread::sleep_for(50ms);
    }
    // A non-fatal failure: start returns and the test goes on to fail at its own checks.
    ADD_FAILURE() << "the private PulseAudio server did not start";
  }
  void stop() {
    kill_and_wait(pid_);
    // After this, a second stop (as in the destructor) passes -1, which kill_and_wait ignores.
    pid_ = -1;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
};

TEST_F(RealPulse, SurvivesAServerRestartAndStopsPromptlyWhileWaitingToReopen) {
  PrivateServer server(dir / "private");
  server.start();
  CaptureOptions options;
  options.log_line = log.sink();
  // A state of the test's own, not registered with the app, so the fixture's TearDown does not
  // stop it; the test stops it itself at the end.
  SystemAudioState own(std::make_shared<PulseBackend>(server.address()), options);
  auto rate = start_blocking(own, channel);
  ASSERT_TRUE(rate) << rate.error();
  EXPECT_EQ(*rate, 48000u);

  server.stop();
  ASSERT_TRUE(log.wait_for_prefix("[system-audio] stream error: ", 0, 3s));
  EXPECT_TRUE(log.wait_for("[system-audio] stream failed; reopening", 1, 1s));
  // With the server gone, the reopen attempt itself must fail and be logged.
  ASSERT_TRUE(log.wait_for_prefix("[system-audio] reopen failed: ", 0, 6s));

  server.start();
  // The second "capturing" line in all; the first came from the initial start.
  ASSERT_TRUE(log.wait_for("[system-audio] capturing at 48000 Hz", 2, 4s));

  const std::size_t before = log.size();
  server.stop();
  ASSERT_TRUE(log.wait_for_prefix("[system-audio] reopen failed: ", before, 6s));
  // The pause puts the stop inside the wait before the next reopen attempt, not during an open.
  std::this_thread::sleep_for(300ms);
  const auto begun = std::chrono::steady_clock::now();
  // Timed on its own, so the measurement covers only stop_running.
  stop_running(own);
  const auto took = std::chrono::steady_clock::now() - begun;
  // The 2 s wait is slept 100 ms at a time; the slack is for a loaded machine.
  EXPECT_LT(took, 250ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

}  // namespace
}  // namespace tn::system_audio
