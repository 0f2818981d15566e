/*
 * Tests CommandRouter, which maps an exact command name to a body, builds the body's arguments
 * from the payload, headers and managed state, and reports the result or error through the
 * request's Responder. RouterTest swaps in recording bodies that log into a shared Seen, and call
 * dispatches one request and waits for its single answer. ProgramCommandsTest uses the program's
 * own bodies on a two-worker runtime with a fixture model, to show that stopping system audio is
 * not held up by transcriptions waiting on the engine.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "fake_app.h"
#include "fixtures.h"
#include "lib/command_router.h"
#include "offline_whisper/body_bytes.h"
#include "offline_whisper/offline_whisper.h"
#include "system_audio/system_audio.h"
#include "wav_builder.h"

namespace tn {
namespace {

using nlohmann::json;

// Collects the one answer of a request.
class RecordingResponder final : public shell::Responder {
 public:
  // Each answer kind is reduced to a prefixed string, bytes to their count, so tests compare one
  // string.
  void ok_json(json value) override { settle("ok:" + value.dump()); }
  void ok_bytes(shell::Bytes bytes) override { settle("bytes:" + std::to_string(bytes.size())); }
  void error(std::string message) override { settle("error:" + message); }
  // Blocks until the first answer. The future can be read only once, so a responder is read by
  // either wait or a ready wait_for, not both.
  std::string wait() { return future_.get(); }
  // The answer, or none while there is none after `limit` (a hang guard).
  std::optional<std::string> wait_for(std::chrono::seconds limit) {
    if (future_.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return future_.get();
  }
  bool answered() { return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

 private:
  // Only the first answer is kept, since a second set_value on the promise would throw; the mutex
  // orders answers arriving from different threads.
  void settle(std::string v) {
    std::lock_guard lock(mutex_);
    if (!settled_) promise_.set_value(std::move(v));
    settled_ = true;
  }
  std::mutex mutex_;
  bool settled_ = false;
  std::promise<std::string> promise_;
  std::future<std::string> future_ = promise_.get_future();
};

// Every channel reports open and accepts every send; only its id matters, for checking which
// channel reached the body.
class FakeChannel final : public shell::Channel {
 public:
  explicit FakeChannel(std::uint64_t id) : id_(id) {}
  std::uint64_t id() const override { return id_; }
  bool send_bytes(std::vector<std::uint8_t>) override { return true; }
  bool send_json(json) override { return true; }
  bool is_open() const override { return true; }

 private:
  std::uint64_t id_;
};

// Shared with the body lambdas through a shared_ptr captured by value; calls is guarded by mutex
// because task bodies may run on worker threads.
struct Seen {
  std::mutex mutex;
  std::vector<std::string> calls;
  std::uint64_t channel_id = 0;
  shell::Payload body;
  shell::Headers headers;
  void add(std::string c) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(c));
  }
};

class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The status, warmup and transcribe bodies take the OfflineWhisper state, so it is registered
    // under this name before dispatch; RouterState shows the error when it is not.
    app.state().manage(std::make_shared<offline_whisper::OfflineWhisper>(), "OfflineWhisper");
    seen = std::make_shared<Seen>();
    auto s = seen;
    CommandBodies bodies;
    bodies.system_audio_start = [s](shell::AppHandle&,
                                    std::shared_ptr<shell::Channel> c) -> Expected<commands::CommandAnswer> {
      s->channel_id = c->id();
      s->add("system_audio_start");
      return json(48000);
    };
    bodies.system_audio_stop = [s](shell::AppHandle&) -> Expected<commands::CommandAnswer> {
      s->add("system_audio_stop");
      return json(nullptr);
    };
    bodies.offline_whisper_status = [s](shell::AppHandle&,
                                        offline_whisper::OfflineWhisper&) -> Expected<commands::CommandAnswer> {
      s->add("offline_whisper_status");
      return json{{"available", false}};
    };
    bodies.offline_whisper_warmup =
        [s](shell::AppHandle&, std::shared_ptr<offline_whisper::OfflineWhisper>) -> Expected<commands::CommandAnswer> {
      s->add("offline_whisper_warmup");
      return unexpected(std::string("model missing"));
    };
    bodies.offline_whisper_transcribe = [s](shell::AppHandle&, std::shared_ptr<offline_whisper::OfflineWhisper>,
                                            const shell::Payload& body,
                                            const shell::Headers& headers) -> Expected<commands::CommandAnswer> {
      s->body = body;
      s->headers = headers;
      s->add("offline_whisper_transcribe");
      return json{{"text", ""}};
    };
    router = std::make_unique<CommandRouter>(app, std::move(bodies));
  }

  // Dispatches and returns {handled, answer}.
  std::pair<bool, std::string> call(const std::string& name, shell::Payload payload = json::object(),
                                    shell::Headers headers = {}) {
    auto responder = std::make_shared<RecordingResponder>();
    shell::CommandRequest request;
    request.name = name;
    request.payload = std::move(payload);
    request.headers = std::move(headers);
    request.window_label = "main";
    // Any referenced channel id resolves to a fake channel with that id.
    request.channel_by_id = [](std::uint64_t id) { return std::make_shared<FakeChannel>(id); };
    request.responder = responder;
    const bool handled = router->dispatch(request);
    // When dispatch declines the name, the responder is not waited on and the answer stays empty.
    if (!handled) return {false, ""};
    return {true, responder->wait()};
  }

  testing::FakeApp app;
  std::shared_ptr<Seen> seen;
  std::unique_ptr<CommandRouter> router;
};

TEST_F(RouterTest, MatchesTheFiveNamesExactly) {
  struct Case {
    std::string name;
    bool handled;
  };
  // Matching is exact: other case, a trailing space, an extra suffix, a prefix alone, the empty
  // name and plugin-style names are all declined. system_audio_start and
  // offline_whisper_transcribe are the other two handled names.
  const Case cases[] = {
      {"system_audio_stop", true},       {"offline_whisper_status", true}, {"offline_whisper_warmup", true},
      {"System_audio_stop", false},      {"system_audio_stop ", false},    {"system_audio_stopx", false},
      {"OFFLINE_WHISPER_STATUS", false}, {"offline_whisper", false},       {"", false},
      {"plugin:store|get", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.name).first, c.handled) << c.name;
  }
}

TEST_F(RouterTest, AnswersWithTheBodyResultOrItsErrorText) {
  EXPECT_EQ(call("offline_whisper_status").second, R"(ok:{"available":false})");
  EXPECT_EQ(call("offline_whisper_warmup").second, "error:model missing");
  EXPECT_EQ(call("system_audio_stop").second, "ok:null");
}

TEST_F(RouterTest, ChannelArgumentIsTakenFromItsReference) {
  // The onChunk argument is an object {"__tnChannel": id}; the router resolves the id through
  // channel_by_id, so the body sees channel 7.
  EXPECT_EQ(call("system_audio_start", json{{"onChunk", {{"__tnChannel", 7}}}}).second, "ok:48000");
  EXPECT_EQ(seen->channel_id, 7u);
}

TEST_F(RouterTest, MissingOrInvalidChannelNamesCommandAndKeyAndDoesNotStart) {
  // Each bad payload must give an error naming the command, the key and the reason: no onChunk key
  // (raw bytes have no keys either), a number, a string, or a negative channel id.
  const std::pair<shell::Payload, std::string> cases[] = {
      {json::object(), "missing required key onChunk"},
      {json{{"other", 1}}, "missing required key onChunk"},
      {json{{"onChunk", 5}}, "expected a channel reference"},
      {json{{"onChunk", "channel"}}, "expected a channel reference"},
      {json{{"onChunk", {{"__tnChannel", -1}}}}, "expected a channel reference"},
      {shell::Bytes{1, 2, 3}, "missing required key onChunk"},
  };
  for (const auto& [payload, why] : cases) {
    const auto answer = call("system_audio_start", payload).second;
    EXPECT_NE(answer.find("error:"), std::string::npos) << answer;
    EXPECT_NE(answer.find("system_audio_start"), std::string::npos) << answer;
    EXPECT_NE(answer.find("onChunk"), std::string::npos) << answer;
    EXPECT_NE(answer.find(why), std::string::npos) << answer;
  }
  EXPECT_TRUE(seen->calls.empty());
}

TEST_F(RouterTest, RawBodyAndTheSameBytesAsJsonArrayGiveTheSameBytes) {
  // 82, 73, 70, 70 in the array below are the ASCII codes of R, I, F, F, so both bodies carry the
  // same eight bytes.
  const shell::Bytes wav = {'R', 'I', 'F', 'F', 0, 1, 2, 255};
  call("offline_whisper_transcribe", wav);
  auto from_raw = offline_whisper::wav_bytes_from_body(seen->body);
  call("offline_whisper_transcribe", json::array({82, 73, 70, 70, 0, 1, 2, 255}));
  auto from_array = offline_whisper::wav_bytes_from_body(seen->body);
  ASSERT_TRUE(from_raw.has_value());
  ASSERT_TRUE(from_array.has_value());
  EXPECT_EQ(*from_raw, wav);
  EXPECT_EQ(*from_array, wav);
}

TEST_F(RouterTest, RequestHeadersReachTheCommand) {
  call("offline_whisper_transcribe", shell::Bytes{1}, {{"x-language", "en"}, {"x-prompt", "Quarterly review"}});
  EXPECT_EQ(shell::header_value(seen->headers, "x-language"), "en");
  EXPECT_EQ(shell::header_value(seen->headers, "x-prompt"), "Quarterly review");
}

// The status body runs inside dispatch on the calling thread, while warmup's runs on another
// thread; call waits for each answer, so both thread ids are set before the checks.
TEST_F(RouterTest, StatusRunsOnTheCallingThreadAndTasksOffIt) {
  std::thread::id status_thread, warmup_thread;
  CommandBodies bodies;
  bodies.offline_whisper_status = [&](shell::AppHandle&,
                                      offline_whisper::OfflineWhisper&) -> Expected<commands::CommandAnswer> {
    status_thread = std::this_thread::get_id();
    return json(nullptr);
  };
  bodies.offline_whisper_warmup =
      [&](shell::AppHandle&, std::shared_ptr<offline_whisper::OfflineWhisper>) -> Expected<commands::CommandAnswer> {
    warmup_thread = std::this_thread::get_id();
    return json(nullptr);
  };
  router = std::make_unique<CommandRouter>(app, std::move(bodies));
  call("offline_whisper_status");
  call("offline_whisper_warmup");
  EXPECT_EQ(status_thread, std::this_thread::get_id());
  EXPECT_NE(warmup_thread, std::this_thread::get_id());
}

TEST(RouterState, MissingSharedStateIsAnErrorAnswer) {
  testing::FakeApp app;
  // No state is registered on this app, so resolving the OfflineWhisper argument fails; dispatch
  // still reports the name as handled and answers with an error naming the type.
  CommandRouter router(app, CommandBodies{});
  auto responder = std::make_shared<RecordingResponder>();
  shell::CommandRequest request;
  request.name = "offline_whisper_status";
  request.responder = responder;
  ASSERT_TRUE(router.dispatch(request));
  EXPECT_EQ(responder->wait(), "error:state not managed for type `OfflineWhisper`");
}

// The program's own command bodies on a runtime sized as on a two-core machine.
class ProgramCommandsTest : public ::testing::Test {
 protected:
  // Copies the fixture model to kModelRelativePath inside the app's resource folder, and registers
  // the whisper engine and system audio state the program's bodies take.
  void SetUp() override {
    offline_whisper::testing::write_bytes(
        resources_.path() / offline_whisper::kModelRelativePath,
        offline_whisper::testing::read_bytes(offline_whisper::testing::fixture("tiny-en.bin")));
    app_.state().manage(whisper_, "OfflineWhisper");
    app_.state().manage(std::make_shared<system_audio::SystemAudioState>(), "SystemAudioState");
  }

  // Dispatches without waiting and hands back the responder, so a test can start several requests
  // before reading any answer; every request carries x-language en.
  std::shared_ptr<RecordingResponder> send(const std::string& name, shell::Payload payload = json::object()) {
    auto responder = std::make_shared<RecordingResponder>();
    shell::CommandRequest request;
    request.name = name;
    request.payload = std::move(payload);
    request.headers = {{"x-language", "en"}};
    request.window_label = "main";
    request.responder = responder;
    EXPECT_TRUE(router_.dispatch(request)) << name;
    return responder;
  }

  // Declared before app_, which is built from resources_.path(), so members initialise in that
  // order.
  offline_whisper::testing::TempDir resources_;
  testing::FakeApp app_{2, resources_.path()};
  // Kept here as well as in the state registry so the test can take its transcription lock.
  std::shared_ptr<offline_whisper::OfflineWhisper> whisper_ = std::make_shared<offline_whisper::OfflineWhisper>();
  // Built without a bodies argument, so it dispatches to the program's own command bodies.
  CommandRouter router_{app_};
};

TEST_F(ProgramCommandsTest, SystemAudioStopAnswersWhileTwoTranscriptionsRun) {
  using namespace std::chrono_literals;
  ASSERT_EQ(send("offline_whisper_warmup")->wait_for(60s), "ok:null");
  const shell::Payload wav = offline_whisper::testing::wav_pcm16(std::vector<double>(16000, 0.0));

  std::shared_ptr<RecordingResponder> first, second, stop;
  {
    // Holding the engine's lock stands for a long transcription: both calls stay in progress.
    auto running = whisper_->transcription_lock.lock();
    ASSERT_TRUE(running.has_value());
    first = send("offline_whisper_transcribe", wav);
    second = send("offline_whisper_transcribe", wav);
    // With two workers and two transcriptions waiting on the lock, the stop must still answer
    // within ten seconds, so it cannot be queued behind them.
    stop = send("system_audio_stop");
    EXPECT_EQ(stop->wait_for(10s), "ok:null") << "the stop waited for the transcriptions";
    EXPECT_FALSE(first->answered());
    EXPECT_FALSE(second->answered());
  }
  // Both transcriptions go on to their answers once the engine is free.
  for (auto* r : {&first, &second}) {
    auto answer = (*r)->wait_for(60s);
    ASSERT_TRUE(answer.has_value());
    // rfind at position 0 tests that the answer starts with ok:{, a JSON object result.
    EXPECT_EQ(answer->rfind("ok:{", 0), 0u) << *answer;
  }
}

}  // namespace
}  // namespace tn
