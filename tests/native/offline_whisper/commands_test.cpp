// The three command bodies as the router calls them, on a fake application with a real runtime.
#include "lib/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "fixtures.h"
#include "offline_whisper/offline_whisper.h"
#include "shell/app_handle.h"

namespace tn::offline_whisper {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using testing::fixture;
using testing::read_bytes;

class FakeApp : public shell::AppHandle {
 public:
  explicit FakeApp(std::filesystem::path resources) : resources_(std::move(resources)) {}
  shell::StateRegistry& state() override { return state_; }
  shell::Runtime& runtime() override { return runtime_; }
  std::filesystem::path resource_dir() const override { return resources_; }

 private:
  std::filesystem::path resources_;
  shell::StateRegistry state_;
  shell::Runtime runtime_;
};

// Ends the missing-model error, which starts with a fixed sentence followed by the expected model
// path in parentheses.
const std::string kMissingSuffix = "). Reinstall the app \xE2\x80\x94 the model ships inside the installer.";

class CommandsTest : public ::testing::Test {
 protected:
  // The resource folder is the temporary folder, and model_ is where the commands must look for
  // the bundled model, as the model_path in every status answer shows.
  CommandsTest() : app_(dir_.path()), model_(dir_.path() / "models" / "ggml-base.en-q5_1.bin") {}

  // Puts a tiny fixture model under the production file name, so the commands load it as the
  // bundled model.
  void install_model(const std::string& file = "tiny-en.bin") {
    testing::write_bytes(model_, read_bytes(fixture(file)));
  }

  // status gets the engine by reference, while warmup and transcribe get the shared pointer. One
  // engine serves every call in a test, so whatever one call loads, the next call sees.
  Expected<commands::CommandAnswer> status() { return commands::offline_whisper_status(app_, *whisper_); }
  Expected<commands::CommandAnswer> warmup() { return commands::offline_whisper_warmup(app_, whisper_); }
  Expected<commands::CommandAnswer> transcribe(const shell::Payload& body,
                                               const shell::Headers& headers = {{"x-language", "en"}}) {
    return commands::offline_whisper_transcribe(app_, whisper_, body, headers);
  }
  static shell::Payload speech() { return read_bytes(fixture("speech-16k-mono.wav")); }

  testing::TempDir dir_;
  FakeApp app_;
  std::filesystem::path model_;
  std::shared_ptr<OfflineWhisper> whisper_ = std::make_shared<OfflineWhisper>();
};

TEST_F(CommandsTest, StatusBeforeAndAfterWarmupAndWithTheFileRemoved) {
  install_model();
  auto before = status();
  ASSERT_TRUE(before.has_value()) << before.error();
  EXPECT_EQ(*before, (json{{"available", true}, {"loaded", false}, {"model_path", model_.string()}}));

  auto warmed = warmup();
  ASSERT_TRUE(warmed.has_value()) << warmed.error();
  EXPECT_TRUE(warmed->is_null());
  EXPECT_EQ(*status(), (json{{"available", true}, {"loaded", true}, {"model_path", model_.string()}}));

  // Removing the file after loading shows that available follows the file on disk, while loaded
  // follows the engine's cache.
  std::filesystem::remove(model_);
  EXPECT_EQ(*status(), (json{{"available", false}, {"loaded", true}, {"model_path", model_.string()}}));
  // The cached model keeps working.
  auto t = transcribe(speech());
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_FALSE((*t)["segments"].empty());
}

TEST_F(CommandsTest, TranscriptionAnswersTheTranscriptRecord) {
  install_model();
  auto t = transcribe(speech());
  ASSERT_TRUE(t.has_value()) << t.error();
  ASSERT_TRUE(t->is_object());
  EXPECT_EQ(t->size(), 3u);
  EXPECT_TRUE((*t)["text"].is_string());
  EXPECT_TRUE((*t)["duration_seconds"].is_number_float());
  ASSERT_TRUE((*t)["segments"].is_array());
  for (const auto& s : (*t)["segments"]) {
    EXPECT_EQ(s.size(), 3u);
    EXPECT_TRUE(s["start"].is_number() && s["end"].is_number() && s["text"].is_string()) << s.dump();
  }
  // The first call loaded (and cached) the model.
  EXPECT_TRUE((*status())["loaded"].get<bool>());
}

TEST_F(CommandsTest, MissingModelIsReportedByEveryCommand) {
  EXPECT_EQ(*status(), (json{{"available", false}, {"loaded", false}, {"model_path", model_.string()}}));
  // Warmup and transcription must both fail with exactly this text.
  const std::string missing = "The offline transcription model is missing (" + model_.string() + kMissingSuffix;
  auto warmed = warmup();
  ASSERT_FALSE(warmed.has_value());
  EXPECT_EQ(warmed.error(), missing);
  auto t = transcribe(speech());
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error(), missing);
}

TEST_F(CommandsTest, UnknownResourceFolderIsAPathError) {
  // An empty resource path; status and warmup must both fail with the path error.
  FakeApp nowhere{std::filesystem::path()};
  const std::string error = "could not resolve the bundled model path: the resource folder is unknown";
  auto s = commands::offline_whisper_status(nowhere, *whisper_);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error(), error);
  auto w = commands::offline_whisper_warmup(nowhere, whisper_);
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error(), error);
}

TEST_F(CommandsTest, ABadModelFileIsALoadErrorAndTheProcessGoesOn) {
  auto bytes = read_bytes(fixture("tiny-en.bin"));
  // Half of the fixture is a truncated model, so loading it must fail.
  bytes.resize(bytes.size() / 2);
  testing::write_bytes(model_, bytes);
  // The braced list runs warmup and then transcribe before the loop checks either result; both
  // must carry the load prefix.
  for (auto result : {warmup(), transcribe(speech())}) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().rfind("could not load the offline transcription model: ", 0), 0u) << result.error();
  }
  EXPECT_FALSE((*status())["loaded"].get<bool>());
  // After both failures, the same engine loads the good file.
  install_model();
  EXPECT_TRUE(warmup().has_value());
}

TEST_F(CommandsTest, RawBodyAndJsonArrayOfTheSameBytesGiveTheSameTranscript) {
  install_model();
  const auto wav = read_bytes(fixture("speech-16k-mono.wav"));
  json as_numbers = json::array();
  // Each byte becomes one JSON number, the array form the body reader accepts.
  for (auto b : wav) as_numbers.push_back(b);
  auto raw = transcribe(wav);
  auto numbers = transcribe(as_numbers);
  ASSERT_TRUE(raw.has_value()) << raw.error();
  ASSERT_TRUE(numbers.has_value()) << numbers.error();
  // Equal answers show that the two body forms give the engine the same audio bytes.
  EXPECT_EQ(*raw, *numbers);
}

TEST_F(CommandsTest, BodiesWithoutAudioAreRefusedBeforeAnyWork) {
  install_model();
  // Each of these JSON bodies yields no bytes, so all of them are refused with the body error.
  for (const char* body : {"[]", "[\"R\", \"I\"]", "{\"wav\": [82]}", "null"}) {
    auto t = transcribe(json::parse(body));
    ASSERT_FALSE(t.has_value()) << body;
    EXPECT_EQ(t.error(), "expected the WAV bytes as the request body");
  }
  // Bytes that are there but not audio fail in the reader; nothing got loaded for them.
  for (const shell::Payload& body : {shell::Payload(shell::Bytes{}), shell::Payload(json::array({1, 2, 3}))}) {
    auto t = transcribe(body);
    ASSERT_FALSE(t.has_value());
    EXPECT_EQ(t.error().rfind("unreadable WAV audio: ", 0), 0u) << t.error();
  }
  // Nothing is loaded after these refused bodies, so none of them triggered a model load.
  EXPECT_FALSE((*status())["loaded"].get<bool>());
}

// A multilingual model decodes the language it is given, and refuses codes it does not know: any
// header that is not visible text must fall back to English rather than reach the model.
TEST_F(CommandsTest, HeadersOutsideVisibleAsciiFallBackToEnglish) {
  install_model("tiny-multi.bin");
  auto en = transcribe(speech(), {{"x-language", "en"}});
  ASSERT_TRUE(en.has_value()) << en.error();
  // The multilingual model answers an unknown code with an error, unlike the headers checked
  // below.
  auto unknown = transcribe(speech(), {{"x-language", "xx"}});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), "offline transcription failed: unknown language code 'xx'");
  // No header, empty or blank text, non-ASCII bytes, a control byte, and a control byte in
  // x-prompt: each must give exactly the English transcript.
  for (const shell::Headers& headers :
       {shell::Headers{}, shell::Headers{{"x-language", ""}}, shell::Headers{{"x-language", "  "}},
        shell::Headers{{"x-language", "d\xC3\xA9"}}, shell::Headers{{"x-language", "de\x01"}},
        shell::Headers{{"x-language", "en"}, {"x-prompt", "\x01"}}}) {
    auto t = transcribe(speech(), headers);
    ASSERT_TRUE(t.has_value()) << t.error();
    EXPECT_EQ(*t, *en);
  }
}

TEST_F(CommandsTest, StatusAnswersWhileATranscriptionRuns) {
  install_model();
  ASSERT_TRUE(warmup().has_value());
  std::future<Expected<commands::CommandAnswer>> running;
  {
    // Stands for a long transcription that holds the engine.
    auto busy = whisper_->transcription_lock.lock();
    ASSERT_TRUE(busy.has_value());
    running = std::async(std::launch::async, [this] { return transcribe(speech()); });
    // Still pending after 200 ms, so the transcription is waiting on the lock.
    EXPECT_EQ(running.wait_for(200ms), std::future_status::timeout);

    // Answered here, while the engine is held (waiting for it would never return).
    auto s = status();
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE((*s)["loaded"].get<bool>());
    // The transcription is still blocked after status returned, so status answered while the
    // engine stayed busy.
    EXPECT_EQ(running.wait_for(0ms), std::future_status::timeout);
  }
  // The lock was released at the end of the scope, so the transcription now runs and must succeed.
  auto t = running.get();
  ASSERT_TRUE(t.has_value()) << t.error();
}

// Waits until `condition` holds; false only when it still does not after a minute (a failure).
template <typename Condition>
bool eventually(Condition condition) {
  // Busy-waits with yield against a steady clock, so a change to the wall clock cannot shorten or
  // lengthen the minute.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST_F(CommandsTest, TwoTranscriptionsRunOneAfterTheOther) {
  install_model();
  std::future<Expected<commands::CommandAnswer>> first, second;
  {
    // Stands for a transcription that holds the engine.
    auto busy = whisper_->transcription_lock.lock();
    ASSERT_TRUE(busy.has_value());
    first = std::async(std::launch::async, [this] { return transcribe(speech()); });
    second = std::async(std::launch::async, [this] { return transcribe(speech()); });
    // Both have decoded their audio and now wait for the engine; neither has run.
    ASSERT_TRUE(eventually([this] { return whisper_->transcription_lock.waiting() == 2; }));
    EXPECT_EQ(first.wait_for(0ms), std::future_status::timeout);
    EXPECT_EQ(second.wait_for(0ms), std::future_status::timeout);
  }
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a.has_value() && b.has_value());
  // Run one after the other on the same audio, the two answers must be identical.
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(whisper_->transcription_lock.waiting(), 0);
}

TEST_F(CommandsTest, ConcurrentWarmupsBothSucceed) {
  install_model();
  // Both warmups start on separate threads with nothing loaded, so they may try to load at the
  // same time; each must succeed, and the model must end up loaded.
  auto a = std::async(std::launch::async, [this] { return warmup(); });
  auto b = std::async(std::launch::async, [this] { return warmup(); });
  EXPECT_TRUE(a.get().has_value());
  EXPECT_TRUE(b.get().has_value());
  EXPECT_TRUE((*status())["loaded"].get<bool>());
}

}  // namespace
}  // namespace tn::offline_whisper
