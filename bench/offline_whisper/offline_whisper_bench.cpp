// Throughput of WAV decoding and resampling, model load time, the engine's overhead over a bare
// whisper_full call, and (with a real model) the real-time factor on five minutes of speech.
#include <benchmark/benchmark.h>
#include <whisper.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "lib/commands.h"
#include "offline_whisper/model_file.h"
#include "offline_whisper/offline_whisper.h"
#include "offline_whisper/resample.h"
#include "offline_whisper/segment_text.h"
#include "offline_whisper/silence_logs.h"
#include "offline_whisper/wav_decoder.h"
#include "shell/app_handle.h"
#include "wav_builder.h"

namespace ow = tn::offline_whisper;
namespace fs = std::filesystem;

namespace {

// Reads the whole file into memory once, before any timed loop, so file input never enters a
// measurement.
std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// TN_OWB_FIXTURES is a path fixed when the program is built, and the tiny model and the speech
// WAVs are looked up beneath it.
fs::path fixture(const char* name) { return fs::path(TN_OWB_FIXTURES) / name; }

// TN_BENCH_MODEL, else the shipped model when it is there; empty when neither.
fs::path real_model() {
  // A TN_BENCH_MODEL that is set but empty counts as unset and falls through to the shipped model.
  if (const char* env = std::getenv("TN_BENCH_MODEL"); env && *env) return env;
  fs::path shipped = fs::path(TN_OWB_RESOURCES) / ow::kModelRelativePath;
  return fs::is_regular_file(shipped) ? shipped : fs::path();
}

// Makes a 220 Hz sine at amplitude 0.4 and writes the same value to every channel. There are rate
// * seconds frames, so 44100 Hz stereo for 60 s gives 2,646,000 frames, or 5,292,000 interleaved
// samples.
std::vector<std::uint8_t> synthetic_wav(std::uint32_t rate, std::uint16_t channels, double seconds, bool as_float) {
  const auto frames = static_cast<std::size_t>(rate * seconds);
  std::vector<double> pcm;
  std::vector<float> flt;
  for (std::size_t i = 0; i < frames; ++i) {
    const double v = 0.4 * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / rate);
    for (std::uint16_t c = 0; c < channels; ++c) {
      pcm.push_back(v);
      flt.push_back(static_cast<float>(v));
    }
  }
  // A float WAV is built by hand with format code 3 and 32 bits per sample; otherwise 16-bit PCM
  // is made from the doubles.
  if (as_float) return ow::testing::make_wav({3, channels, rate, 32}, ow::testing::float_bytes(flt));
  return ow::testing::wav_pcm16(pcm, rate, channels);
}

// Decodes the same 60-second WAV on every iteration. Bytes processed counts the whole WAV, header
// included. audio_s_per_s reports 60 audio seconds per iteration as a rate, so 10 iterations a
// second reads 600.
void BM_DecodeWav(benchmark::State& state, std::uint32_t rate, std::uint16_t channels, bool as_float) {
  const double seconds = 60.0;
  const auto wav = synthetic_wav(rate, channels, seconds, as_float);
  for (auto _ : state) benchmark::DoNotOptimize(ow::decode_wav(wav));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wav.size()));
  state.counters["audio_s_per_s"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// The three cases vary sample rate, channel count and sample format, with the duration held at 60
// s.
BENCHMARK_CAPTURE(BM_DecodeWav, 16k_mono_pcm16_60s, 16000, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeWav, 44k_stereo_pcm16_60s, 44100, 2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeWav, 48k_mono_float_60s, 48000, 1, true)->Unit(benchmark::kMillisecond);

// The input is 60 s at 48 kHz, 2,880,000 samples of a sine that advances 0.01 radians per sample;
// the second argument to resample_linear gives the source rate.
void BM_ResampleLinear(benchmark::State& state) {
  std::vector<float> in(48000 * 60);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.01));
  for (auto _ : state) benchmark::DoNotOptimize(ow::resample_linear(in, 48000));
  state.counters["audio_s_per_s"] =
      benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResampleLinear)->Unit(benchmark::kMillisecond);

// The bytes are read once outside the loop, so only validate_model_file is timed, and throughput
// is bytes checked per second.
void BM_ValidateModelFile(benchmark::State& state, fs::path path) {
  // An empty path from real_model() marks the case skipped instead of failing the run.
  if (path.empty()) return state.SkipWithError("no model file (set TN_BENCH_MODEL)");
  const auto bytes = read_file(path);
  for (auto _ : state) benchmark::DoNotOptimize(ow::validate_model_file(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Times ow::context on a fresh OfflineWhisper in each iteration. A load error skips the benchmark
// with its text and stops iterating.
void BM_ModelLoad(benchmark::State& state, fs::path path) {
  if (path.empty()) return state.SkipWithError("no model file (set TN_BENCH_MODEL)");
  for (auto _ : state) {
    ow::OfflineWhisper whisper;  // empty cache: every iteration reads, checks and loads the file
    auto model = ow::context(whisper, path);
    if (!model) return state.SkipWithError(model.error().c_str());
  }
}

// A minimal AppHandle for the command functions, with its own state registry and runtime. The
// resource directory is fixed at construction, and BM_TranscribeCommand fills it with a model at
// kModelRelativePath.
class BenchApp : public tn::shell::AppHandle {
 public:
  explicit BenchApp(fs::path resources) : resources_(std::move(resources)) {}
  tn::shell::StateRegistry& state() override { return state_; }
  tn::shell::Runtime& runtime() override { return runtime_; }
  fs::path resource_dir() const override { return resources_; }

 private:
  fs::path resources_;
  tn::shell::StateRegistry state_;
  tn::shell::Runtime runtime_;
};

// whisper_full on already decoded samples with the engine's parameters: the floor the engine adds to.
// range(0): decoding threads, 0 for the engine's choice.
void BM_BareWhisperFull(benchmark::State& state, fs::path model_file, const char* wav) {
  if (model_file.empty()) return state.SkipWithError("no model file (set TN_BENCH_MODEL)");
  ow::silence_whisper_logs();
  auto bytes = read_file(model_file);
  // The model is loaded from bytes once, outside the timed loop, so only transcription is
  // measured.
  auto model = ow::WhisperModel::load(bytes);
  if (!model) return state.SkipWithError(model.error().c_str());
  // Decoded once; the rtf counter below divides this sample count by 16000, treating the samples
  // as 16 kHz.
  const auto samples = *ow::decode_wav(read_file(fixture(wav)));
  for (auto _ : state) {
    // The parameters are rebuilt in each iteration: greedy sampling with one candidate, English
    // forced, all printing off and blank suppression on.
    whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    p.greedy.best_of = 1;
    p.language = "en";
    // range(0) of 0 leaves the thread count to ow::decoding_threads on the hardware count, while
    // 1, 3 or 4 pin it.
    p.n_threads = state.range(0) > 0 ? static_cast<int>(state.range(0))
                                     : ow::decoding_threads(std::thread::hardware_concurrency());
    p.print_special = p.print_progress = p.print_realtime = p.print_timestamps = false;
    p.suppress_blank = true;
    // A new decoding state is made in each iteration, so its setup is part of the time; it is
    // freed after the segments are read.
    whisper_state* ws = whisper_init_state((*model)->get());
    whisper_full_with_state((*model)->get(), ws, p, samples.data(), static_cast<int>(samples.size()));
    // Fetching every segment's text consumes the result, so the optimiser cannot drop the work.
    for (int i = 0; i < whisper_full_n_segments_from_state(ws); ++i) {
      benchmark::DoNotOptimize(whisper_full_get_segment_text_from_state(ws, i));
    }
    whisper_free_state(ws);
  }
  // Audio seconds times iterations as a rate gives audio seconds per second, and kInvert turns
  // that into seconds of work per second of audio. For example, 10 s of audio taking 2 s per
  // iteration gives a rate of 5, inverted to 0.2.
  state.counters["rtf"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(samples.size()) / 16000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The whole command: body bytes, WAV decoding, cached model, lock, decoding state, cleaning, JSON.
void BM_TranscribeCommand(benchmark::State& state, fs::path model_file, const char* wav) {
  if (model_file.empty()) return state.SkipWithError("no model file (set TN_BENCH_MODEL)");
  // Builds a scratch resource directory in the system temp directory and copies the model to
  // kModelRelativePath, overwriting any copy an earlier run left.
  const fs::path resources = fs::temp_directory_path() / "tn-owb-resources";
  fs::create_directories(resources / "models");
  fs::copy_file(model_file, resources / ow::kModelRelativePath, fs::copy_options::overwrite_existing);
  BenchApp app(resources);
  auto whisper = std::make_shared<ow::OfflineWhisper>();
  // Warmup runs once before timing so the loop measures the cached-model path; a warmup error
  // skips the case.
  if (auto w = tn::commands::offline_whisper_warmup(app, whisper); !w) return state.SkipWithError(w.error().c_str());
  // The raw WAV bytes are the request body, and the x-language header asks for English.
  const tn::shell::Payload body = read_file(fixture(wav));
  const tn::shell::Headers headers{{"x-language", "en"}};
  for (auto _ : state) {
    auto answer = tn::commands::offline_whisper_transcribe(app, whisper, body, headers);
    if (!answer) return state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(answer);
  }
  // real-time factor: seconds of work per second of audio
  state.counters["rtf"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * (*ow::decode_wav(std::get<tn::shell::Bytes>(body))).size() / 16000.0,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Removes the scratch resource directory once timing is done.
  fs::remove_all(resources);
}

// The tiny fixture model is always present, while the "real" cases depend on real_model() and skip
// without it.
const fs::path kTiny = fixture("tiny-en.bin");

BENCHMARK_CAPTURE(BM_ValidateModelFile, tiny, kTiny)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ValidateModelFile, real, real_model())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModelLoad, tiny, kTiny)->Unit(benchmark::kMillisecond);
// Real-model loads are capped at 3 iterations because each one reads and loads the full file.
BENCHMARK_CAPTURE(BM_ModelLoad, real, real_model())->Unit(benchmark::kMillisecond)->Iterations(3);
// UseRealTime measures wall time, since whisper decodes on worker threads and the main thread's
// CPU time alone would undercount.
BENCHMARK_CAPTURE(BM_BareWhisperFull, tiny_speech, kTiny, "speech-16k.wav")
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TranscribeCommand, tiny_speech, kTiny, "speech-16k.wav")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BareWhisperFull, real_speech, real_model(), "speech-16k.wav")
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_TranscribeCommand, real_speech, real_model(), "speech-16k.wav")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
// Five minutes of speech runs once, giving a single real-time factor.
BENCHMARK_CAPTURE(BM_TranscribeCommand, real_5min, real_model(), "speech-5min.wav")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

// BENCHMARK_MAIN supplies main and parses the benchmark command-line flags.
BENCHMARK_MAIN();
