// Throughput of the capture's resampler beside libsoxr (HQ) and libsamplerate on the same input:
// 48 kHz mono to 16 kHz in 20 ms blocks, as the capture thread feeds it. The counter
// "x_realtime" is seconds of audio resampled per second of CPU time.
#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <soxr.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "system_audio/resampler.h"

namespace {

// 960 frames is 20 ms at 48 kHz. Ten seconds of input is 480,000 samples, exactly 500 blocks.
constexpr double kInputRate = 48000;
constexpr std::size_t kBlock = 960;  // 20 ms
constexpr std::size_t kSeconds = 10;

// Built once on first use with fixed seed 1, so every benchmark and run gets the same input: sines
// at 440 Hz and 3100 Hz plus Gaussian noise with standard deviation 0.05.
const std::vector<float>& input() {
  static const std::vector<float> signal = [] {
    std::vector<float> x(static_cast<std::size_t>(kInputRate) * kSeconds);
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double t = static_cast<double>(i) / kInputRate;
      x[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * t) +
                                0.2 * std::sin(2 * std::numbers::pi * 3100 * t)) +
             noise(rng);
    }
    return x;
  }();
  return signal;
}

// Reports 10 audio seconds per iteration as a rate over CPU time, the default clock; 50 iterations
// in 1 s of CPU reads 500.
void report(benchmark::State& state) {
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(kSeconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A new Resampler is built in each iteration, so construction is timed. out reserves a third of
// the input plus slack for the 3:1 ratio, so appends within an iteration do not reallocate.
void BM_CaptureResampler(benchmark::State& state) {
  const auto& x = input();
  std::vector<float> out;
  out.reserve(x.size() / 3 + 16);
  for (auto _ : state) {
    tn::system_audio::Resampler resampler(48000);
    out.clear();
    for (std::size_t i = 0; i < x.size(); i += kBlock) {
      // std::min keeps the last block inside the input; here 480,000 divides by 960, so every
      // block is full.
      resampler.process(std::span<const float>(x.data() + i, std::min(kBlock, x.size() - i)), out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  report(state);
}
BENCHMARK(BM_CaptureResampler)->Unit(benchmark::kMillisecond);

// soxr is created in each iteration at HQ with interleaved float input and output. Each block's
// output overwrites the same 960-frame buffer and is not kept.
void BM_SoxrHQ(benchmark::State& state) {
  const auto& x = input();
  std::vector<float> out(kBlock);
  for (auto _ : state) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_t soxr = soxr_create(kInputRate, 16000, 1, &error, &io, &quality, nullptr);
    // A creation error skips the benchmark with soxr's message.
    if (error != nullptr) {
      state.SkipWithError(error);
      return;
    }
    for (std::size_t i = 0; i < x.size(); i += kBlock) {
      std::size_t used = 0, produced = 0;
      soxr_process(soxr, x.data() + i, std::min(kBlock, x.size() - i), &used, out.data(), out.size(), &produced);
      benchmark::DoNotOptimize(out.data());
    }
    soxr_delete(soxr);
  }
  report(state);
}
BENCHMARK(BM_SoxrHQ)->Unit(benchmark::kMillisecond);

// The converter type comes from range(0), and the label shows libsamplerate's name for it.
void BM_Libsamplerate(benchmark::State& state) {
  const int converter = static_cast<int>(state.range(0));
  state.SetLabel(src_get_name(converter));
  const auto& x = input();
  std::vector<float> out(kBlock);
  for (auto _ : state) {
    int error = 0;
    SRC_STATE* src = src_new(converter, 1, &error);
    if (src == nullptr) {
      state.SkipWithError(src_strerror(error));
      return;
    }
    for (std::size_t i = 0; i < x.size(); i += kBlock) {
      SRC_DATA data{};
      data.data_in = x.data() + i;
      data.input_frames = static_cast<long>(std::min(kBlock, x.size() - i));
      data.data_out = out.data();
      data.output_frames = static_cast<long>(out.size());
      // The ratio is 16000/48000, one third; end_of_input stays 0, so no flush step runs, as in
      // the soxr loop.
      data.src_ratio = 16000.0 / kInputRate;
      data.end_of_input = 0;
      src_process(src, &data);
      benchmark::DoNotOptimize(out.data());
    }
    src_delete(src);
  }
  report(state);
}
// Three of libsamplerate's sinc converters, best, medium and fastest.
BENCHMARK(BM_Libsamplerate)
    ->Arg(SRC_SINC_BEST_QUALITY)
    ->Arg(SRC_SINC_MEDIUM_QUALITY)
    ->Arg(SRC_SINC_FASTEST)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
