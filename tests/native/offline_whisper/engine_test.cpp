// The real whisper.cpp path on a tiny random-weight model: what is checked is the shape of the
// answers (times, counts, cleaning, errors), never the words, which mean nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "fixtures.h"
#include "offline_whisper/offline_whisper.h"
#include "offline_whisper/wav_decoder.h"
#include "wav_builder.h"

namespace tn::offline_whisper {
namespace {

using testing::fixture;
using testing::read_bytes;

// Google Test builds a new EngineTest for each test, so every test starts with a fresh
// OfflineWhisper: no model cached and the transcription lock not poisoned.
class EngineTest : public ::testing::Test {
 protected:
  // Loads through context(). On failure it records a non-fatal failure with the error and returns
  // nullptr, so a test that needs the model must ASSERT on the result itself.
  static ModelHandle model_for(OfflineWhisper& whisper, const std::string& file = "tiny-en.bin") {
    auto model = context(whisper, fixture(file));
    EXPECT_TRUE(model.has_value()) << (model ? "" : model.error());
    return model ? *model : nullptr;
  }

  // Decodes a fixture WAV. On failure it records the error and returns an empty vector, so the
  // test goes on with no samples.
  static std::vector<float> samples_of(const std::string& wav) {
    auto samples = decode_wav(read_bytes(fixture(wav)));
    EXPECT_TRUE(samples.has_value()) << (samples ? "" : samples.error());
    return samples ? *samples : std::vector<float>{};
  }

  // Shared by model loading and transcribe; it holds the model cache and the transcription lock.
  OfflineWhisper whisper_;
};

// Every answer keeps these whatever the model says.
void expect_well_formed(const OfflineTranscript& t, std::size_t samples) {
  // The duration comes from the decoded sample count at 16 kHz, so 17600 samples give 1.1 s
  // whatever the file's own rate.
  EXPECT_DOUBLE_EQ(t.duration_seconds, static_cast<double>(samples) / 16000.0);
  std::string joined;
  for (const auto& s : t.segments) {
    EXPECT_GE(s.start, 0.0);
    EXPECT_LE(s.start, s.end);
    EXPECT_LT(s.start, t.duration_seconds);
    // times are whole hundredths of a second
    EXPECT_NEAR(s.start * 100.0, std::round(s.start * 100.0), 1e-6);
    EXPECT_NEAR(s.end * 100.0, std::round(s.end * 100.0), 1e-6);
    // Cleaned text must have no bracketed tags, doubled spaces or edge spaces, the rules
    // clean_segment_text is tested for. The size is in bytes.
    EXPECT_GE(s.text.size(), 2u);
    EXPECT_EQ(s.text.find('['), std::string::npos) << s.text;
    EXPECT_EQ(s.text.find("  "), std::string::npos) << s.text;
    EXPECT_NE(s.text.front(), ' ');
    EXPECT_NE(s.text.back(), ' ');
    // Segments are joined with single spaces, so the full text must be exactly that join, and
    // empty when there are no segments.
    if (!joined.empty()) joined += ' ';
    joined += s.text;
  }
  EXPECT_EQ(t.text, joined);
}

TEST_F(EngineTest, TranscribesSpeechIntoTimedSegments) {
  auto model = model_for(whisper_);
  ASSERT_TRUE(model);
  EXPECT_FALSE(model->multilingual());
  // Covers 16 kHz mono, 44.1 kHz stereo and 48 kHz float input. All go through decode_wav, so the
  // well-formedness check uses the decoded count rather than the file's.
  for (const std::string wav : {"speech-16k-mono.wav", "speech-44k-stereo.wav", "speech-48k-float.wav"}) {
    const auto samples = samples_of(wav);
    auto t = transcribe(whisper_, model, samples, "en", std::nullopt);
    ASSERT_TRUE(t.has_value()) << wav << ": " << t.error();
    EXPECT_FALSE(t->segments.empty()) << wav;
    expect_well_formed(*t, samples.size());
  }
}

TEST_F(EngineTest, SameAudioGivesTheSameTranscript) {
  auto model = model_for(whisper_);
  const auto samples = samples_of("speech-16k-mono.wav");
  auto a = transcribe(whisper_, model, samples, "en", std::nullopt);
  auto b = transcribe(whisper_, model, samples, "en", std::nullopt);
  ASSERT_TRUE(a && b);
  // Comparing the JSON forms checks every field of both transcripts at once, times and text alike.
  EXPECT_EQ(nlohmann::json(*a), nlohmann::json(*b));
}

TEST_F(EngineTest, HalfASecondIsPaddedToOnePointOneSeconds) {
  auto model = model_for(whisper_);
  // 8000 silent samples is 0.5 s. decode_wav pads them to 17600, so the duration is 17600 / 16000
  // = 1.1.
  auto samples = decode_wav(testing::wav_pcm16(std::vector<double>(8000, 0.0)));
  ASSERT_TRUE(samples.has_value());
  auto t = transcribe(whisper_, model, *samples, "en", std::nullopt);
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_DOUBLE_EQ(t->duration_seconds, 1.1);
  expect_well_formed(*t, 17600);
}

TEST_F(EngineTest, EnglishOnlyModelIgnoresTheRequestedLanguage) {
  auto model = model_for(whisper_);
  const auto samples = samples_of("speech-16k-mono.wav");
  auto en = transcribe(whisper_, model, samples, "en", std::nullopt);
  ASSERT_TRUE(en.has_value());
  // "fr", "auto" and the unknown "xx" all give the same output as "en". For the English-only model
  // the code is neither checked nor used.
  for (const std::string lang : {"fr", "auto", "xx"}) {
    auto other = transcribe(whisper_, model, samples, lang, std::nullopt);
    ASSERT_TRUE(other.has_value()) << lang << ": " << other.error();
    EXPECT_EQ(nlohmann::json(*other), nlohmann::json(*en)) << lang;
  }
}

TEST_F(EngineTest, MultilingualModelTakesKnownLanguagesAndRefusesUnknownOnes) {
  auto model = model_for(whisper_, "tiny-multi.bin");
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->multilingual());
  const auto samples = samples_of("speech-16k-mono.wav");
  for (const std::string lang : {"en", "de"}) {
    auto t = transcribe(whisper_, model, samples, lang, std::nullopt);
    ASSERT_TRUE(t.has_value()) << lang << ": " << t.error();
    expect_well_formed(*t, samples.size());
  }
  // Only the multilingual model checks the code, and it fails with the exact message below.
  auto unknown = transcribe(whisper_, model, samples, "xx", std::nullopt);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), "offline transcription failed: unknown language code 'xx'");
}

TEST_F(EngineTest, AnInitialPromptIsAccepted) {
  auto model = model_for(whisper_);
  const auto samples = samples_of("speech-16k-mono.wav");
  // Only the shape of the output is checked; the prompt's effect on the words is not.
  auto t = transcribe(whisper_, model, samples, "en", std::string("Budget meeting of the planning team."));
  ASSERT_TRUE(t.has_value()) << t.error();
  expect_well_formed(*t, samples.size());
}

TEST_F(EngineTest, TheFirstLoadIsCachedAndReusedEvenAfterTheFileGoes) {
  testing::TempDir dir;
  const auto path = dir.path() / "model.bin";
  testing::write_bytes(path, read_bytes(fixture("tiny-en.bin")));
  EXPECT_FALSE(whisper_.is_loaded());
  auto first = context(whisper_, path);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(whisper_.is_loaded());
  // The file is removed before the second call, so an equal pointer means the cached model was
  // returned without reading the disk again.
  std::filesystem::remove(path);
  auto second = context(whisper_, path);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first->get(), second->get());
}

TEST_F(EngineTest, ConcurrentFirstLoadsBothSucceedAndTheCacheKeepsOne) {
  ModelHandle a, b;
  // Both threads race on an empty cache, and each must come back with a loaded model.
  std::thread t1([&] { a = *context(whisper_, fixture("tiny-en.bin")); });
  std::thread t2([&] { b = *context(whisper_, fixture("tiny-en.bin")); });
  t1.join();
  t2.join();
  ASSERT_TRUE(a && b);
  auto cached = context(whisper_, fixture("tiny-en.bin"));
  ASSERT_TRUE(cached.has_value());
  // The later lookup returns one of the two handles, so exactly one of them ended up in the cache.
  EXPECT_TRUE(cached->get() == a.get() || cached->get() == b.get());
}

TEST_F(EngineTest, MissingModelAnswersTheReinstallMessage) {
  testing::TempDir dir;
  // Both a missing file and a directory at the model path give the same message, which contains
  // the path.
  for (const auto& path : {dir.path() / "absent.bin", dir.path()}) {
    auto model = context(whisper_, path);
    ASSERT_FALSE(model.has_value());
    EXPECT_EQ(model.error(), "The offline transcription model is missing (" + path.string() +
                                 "). Reinstall the app \xE2\x80\x94 the model ships inside the installer.");
  }
  // A failed load leaves the cache empty.
  EXPECT_FALSE(whisper_.is_loaded());
}

TEST_F(EngineTest, APoisonedTranscriptionLockRefusesEveryLaterCall) {
  auto model = model_for(whisper_);
  try {
    // Throwing while the guard is alive poisons the lock, as the PoisonableMutex tests show.
    auto held = whisper_.transcription_lock.lock();
    throw std::runtime_error("failed while transcribing");
  } catch (const std::runtime_error&) {
  }
  for (int i = 0; i < 2; ++i) {
    // Two calls with valid minimum-length silence both fail with the poison error, so the poison
    // lasts.
    auto t = transcribe(whisper_, model, std::vector<float>(17600, 0.0f), "en", std::nullopt);
    ASSERT_FALSE(t.has_value());
    EXPECT_EQ(t.error(), "poisoned lock: another task failed inside");
  }
}

}  // namespace
}  // namespace tn::offline_whisper
