/*
 * Decodes a WAV held in memory by giving libsndfile a virtual file over the byte span. Before
 * reading, it checks the container, sample format, channel count and rate. Samples are read in
 * chunks as int or float, scaled to -1..1 and averaged to mono. They are then resampled to 16 kHz
 * when the rate differs and padded with zeros to kMinSamples. Opens are serialised through one
 * mutex; reading afterwards uses only the per-file handle.
 */
#include "offline_whisper/wav_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "offline_whisper/offline_whisper.h"
#include "offline_whisper/resample.h"

namespace tn::offline_whisper {

namespace {

const std::string kUnreadable = "unreadable WAV audio: ";
const std::string kCorrupt = "corrupt WAV sample data: ";

// Read state for the virtual I/O callbacks. The span is borrowed, so the bytes must outlive the
// SNDFILE opened over it; position may lie beyond the end after a seek.
struct MemoryFile {
  std::span<const std::uint8_t> bytes;
  sf_count_t position = 0;
};

sf_count_t memory_length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  sf_count_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = file->position;
      break;
    case SEEK_END:
      base = static_cast<sf_count_t>(file->bytes.size());
      break;
    default:
      return -1;
  }
  const sf_count_t target = base + offset;
  // Seeking past the end is allowed and makes later reads return 0; only negative targets fail.
  if (target < 0) return -1;
  file->position = target;
  return target;
}

sf_count_t memory_read(void* out, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(file->bytes.size());
  // Returns 0 at or past the end, which ends the data.
  if (count <= 0 || file->position >= size) return 0;
  const sf_count_t n = std::min(count, size - file->position);
  std::copy_n(file->bytes.data() + file->position, n, static_cast<std::uint8_t*>(out));
  file->position += n;
  return n;
}

// The file is opened only for reading, so writes report that nothing was written.
sf_count_t memory_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t memory_tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// Closes the handle on every return path after a successful open.
struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

bool is_wav_container(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

enum class SampleKind { kInteger, kFloat, kUnsupported };

SampleKind sample_kind(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
      return SampleKind::kInteger;
    case SF_FORMAT_FLOAT:
      return SampleKind::kFloat;
    default:
      return SampleKind::kUnsupported;
  }
}

// libsndfile reports open failures through a process-wide error slot; opens are serialised so the
// text read back belongs to this open.
std::mutex& open_mutex() {
  static std::mutex m;
  return m;
}

// Reads every frame and averages each frame's channels, in order, into one sample.
template <typename Sample, typename ReadFrames, typename ToFloat>
Expected<std::vector<float>> read_mono(SNDFILE* file, int channels, ReadFrames read_frames, ToFloat to_float) {
  // Keeps each chunk near 65536 samples whatever the channel count: stereo reads 32768 frames, and
  // more than 65536 channels still reads one frame.
  const auto frames_per_chunk = static_cast<sf_count_t>(std::max(1, 65536 / channels));
  std::vector<Sample> chunk(static_cast<std::size_t>(frames_per_chunk) * static_cast<std::size_t>(channels));
  std::vector<float> mono;
  for (;;) {
    const sf_count_t got = read_frames(file, chunk.data(), frames_per_chunk);
    // A negative count or a recorded error stops the read with the corrupt-data error, and the
    // samples already read are dropped.
    if (got < 0 || sf_error(file) != SF_ERR_NO_ERROR) return unexpected(kCorrupt + sf_strerror(file));
    if (got == 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      const Sample* frame = chunk.data() + static_cast<std::size_t>(f) * static_cast<std::size_t>(channels);
      if (channels == 1) {
        mono.push_back(to_float(frame[0]));
        continue;
      }
      float sum = 0.0f;
      for (int c = 0; c < channels; ++c) sum += to_float(frame[c]);
      // Averaging rather than summing keeps the mono sample within the channels' range.
      mono.push_back(sum / static_cast<float>(channels));
    }
  }
  return mono;
}

}  // namespace

Expected<std::vector<float>> decode_wav(std::span<const std::uint8_t> bytes) {
  MemoryFile memory{bytes, 0};
  SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
  SF_INFO info{};
  SndfilePtr file;
  {
    std::lock_guard lock(open_mutex());
    file.reset(sf_open_virtual(&io, SFM_READ, &info, &memory));
    // sf_strerror(nullptr) reads the process-wide slot, which still belongs to this open only
    // while the lock is held.
    if (!file) return unexpected(kUnreadable + sf_strerror(nullptr));
  }
  if (!is_wav_container(info.format)) return unexpected(kUnreadable + "not a WAV file");
  const SampleKind kind = sample_kind(info.format);
  if (kind == SampleKind::kUnsupported) {
    return unexpected(kUnreadable + "unsupported sample format (integer PCM or 32-bit float only)");
  }
  if (info.channels < 1) return unexpected(kUnreadable + "no channels");
  // A rate of 0 passes here; after reading it yields only zero padding.
  if (info.samplerate < 0 || (info.samplerate > 0 && info.samplerate < kMinSourceRate)) {
    return unexpected(kUnreadable + "unsupported sample rate of " + std::to_string(info.samplerate) + " Hz");
  }

  Expected<std::vector<float>> mono =
      kind == SampleKind::kInteger
          // Integer samples arrive left-justified in 32 bits, so one scale serves every bit depth.
          ? read_mono<int>(file.get(), info.channels, sf_readf_int,
                           [](int s) { return static_cast<float>(s) * (1.0f / 2147483648.0f); })
          // Float samples are clipped to the PCM range and non-finite ones silenced: NaN, infinities and
          // huge values turn whisper.cpp's spectrogram into NaN, which yields garbage (negative times)
          // after minutes of decoding.
          : read_mono<float>(file.get(), info.channels, sf_readf_float,
                             [](float s) { return std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f; });
  if (!mono) return mono;

  std::vector<float> samples;
  // At exactly 16 kHz the samples are moved without resampling.
  if (info.samplerate == static_cast<int>(kSampleRate)) {
    samples = std::move(*mono);
  } else if (info.samplerate != 0 && !mono->empty()) {
    samples = resample_linear(*mono, static_cast<std::uint32_t>(info.samplerate));
  }
  // Example: 0.5 s at 16 kHz is 8000 samples, so 9600 zeros follow; longer audio is left
  // unchanged.
  if (samples.size() < kMinSamples) samples.resize(kMinSamples, 0.0f);
  return samples;
}

}  // namespace tn::offline_whisper
