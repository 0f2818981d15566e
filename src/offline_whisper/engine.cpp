/*
 * Loads the offline transcription model and runs transcriptions with it. A model file is read
 * whole, checked by validate_model_file, handed to whisper.cpp for the CPU, and cached in the
 * OfflineWhisper object, so later context() calls return the same shared model. transcribe()
 * serializes decoding through the object's transcription lock and gives each run its own decoding
 * state. It turns whisper.cpp's segments into one joined text plus timed segments. Exceptions from
 * whisper.cpp become error strings, and the last whisper error is cleared before each call so a
 * failure reason belongs to that call.
 */
#include "offline_whisper/engine.h"

#include <whisper.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "offline_whisper/model_file.h"
#include "offline_whisper/offline_whisper.h"
#include "offline_whisper/segment_text.h"
#include "offline_whisper/silence_logs.h"

namespace tn::offline_whisper {

namespace {

const std::string kMissingPrefix = "The offline transcription model is missing (";
const std::string kMissingSuffix = "). Reinstall the app \xE2\x80\x94 the model ships inside the installer.";
const std::string kReadError = "could not read the offline transcription model: ";
const std::string kLoadError = "could not load the offline transcription model: ";
const std::string kStateError = "could not create a transcription state: ";
const std::string kTranscribeError = "offline transcription failed: ";

// whisper.cpp's reason for the failure just seen on this thread, or `fallback`.
std::string whisper_reason(const std::string& fallback) {
  std::string reason = take_last_whisper_error();
  return reason.empty() ? fallback : reason;
}

// Reads in 64 KiB chunks (1 << 16 bytes) until a read comes back short; ferror then tells a read
// error apart from the end of the file.
Expected<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return unexpected(std::string(std::strerror(errno)));
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (n < sizeof chunk) break;
  }
  if (std::ferror(file.get())) return unexpected(std::string(std::strerror(errno)));
  return bytes;
}

// Frees a decoding state on every exit from transcribe after it is made, error returns and
// exceptions included.
struct StateDeleter {
  void operator()(whisper_state* state) const { whisper_free_state(state); }
};

}  // namespace

Expected<std::shared_ptr<WhisperModel>> WhisperModel::load(const std::vector<std::uint8_t>& file_bytes) {
  // Structural checks run before whisper.cpp sees the bytes, so files that fail them never reach
  // its loader.
  auto info = validate_model_file(file_bytes);
  if (!info) return unexpected(info.error());
  silence_whisper_logs();

  whisper_context_params params = whisper_context_default_params();
  // Decoding runs on the CPU only, without flash attention or DTW token timestamps.
  params.use_gpu = false;
  params.flash_attn = false;
  params.gpu_device = 0;
  params.dtw_token_timestamps = false;
  params.dtw_mem_size = 134217728;

  // Clears any error left by an earlier call on this thread, so whisper_reason reports only this
  // load's failure.
  take_last_whisper_error();
  whisper_context* context = nullptr;
  try {
    // whisper.cpp only reads from the buffer despite the non-const parameter.
    context = whisper_init_from_buffer_with_params_no_state(const_cast<std::uint8_t*>(file_bytes.data()),
                                                            file_bytes.size(), params);
  } catch (const std::bad_alloc&) {
    return unexpected(std::string("out of memory"));
  } catch (const std::exception& e) {
    return unexpected(std::string(e.what()));
  } catch (...) {
    return unexpected(std::string("unknown failure inside whisper.cpp"));
  }
  if (context == nullptr) return unexpected(whisper_reason("whisper.cpp refused the model file"));
  const bool multilingual = whisper_is_multilingual(context) != 0;
  // multilingual is read from the loaded context and later decides whether the caller's language
  // is used.
  return std::make_shared<WhisperModel>(Key{}, context, multilingual);
}

// Runs when the last shared_ptr to the model is released, the cached one included.
WhisperModel::~WhisperModel() { whisper_free(context_); }

// Returns the cached model under the lock if there is one. Otherwise it resolves the model path
// from the app and loads through the path overload.
Expected<ModelHandle> context(OfflineWhisper& whisper, const shell::AppHandle& app) {
  {
    auto cache = whisper.cached_context.lock();
    if (!cache) return unexpected(cache.error());
    if (**cache) return **cache;
  }
  auto path = model_path(app);
  if (!path) return unexpected(path.error());
  return context(whisper, *path);
}

Expected<ModelHandle> context(OfflineWhisper& whisper, const std::filesystem::path& model_file) {
  {
    auto cache = whisper.cached_context.lock();
    if (!cache) return unexpected(cache.error());
    if (**cache) return **cache;
  }
  // Loading happens without the cache lock, so status checks never wait for it.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(model_file, ec)) {
    return unexpected(kMissingPrefix + utf8_lossy(model_file.native()) + kMissingSuffix);
  }
  silence_whisper_logs();

  std::shared_ptr<WhisperModel> model;
  {
    Expected<std::vector<std::uint8_t>> bytes = unexpected(std::string());
    try {
      bytes = read_whole_file(model_file);
    } catch (const std::bad_alloc&) {
      return unexpected(kReadError + "out of memory");
    }
    if (!bytes) return unexpected(kReadError + bytes.error());
    auto loaded = WhisperModel::load(*bytes);
    if (!loaded) return unexpected(kLoadError + loaded.error());
    model = std::move(*loaded);
  }  // the file's bytes are freed here, loaded or not

  // The cache is filled only if it is still empty. When two callers load at once, the first one
  // stored stays cached, while each caller returns the model it loaded itself.
  auto cache = whisper.cached_context.lock();
  if (!cache) return unexpected(cache.error());
  if (!**cache) **cache = model;
  return ModelHandle(model);
}

Expected<OfflineTranscript> transcribe(OfflineWhisper& whisper, const ModelHandle& model,
                                       const std::vector<float>& samples, const std::string& language,
                                       const std::optional<std::string>& prompt) {
  // Held for the whole call, so one OfflineWhisper runs at most one transcription at a time.
  auto running = whisper.transcription_lock.lock();
  if (!running) return unexpected(running.error());
  if (!model) return unexpected(kTranscribeError + "no model");
  // whisper_full_with_state takes the sample count as an int, so longer buffers are refused before
  // the cast.
  if (samples.size() > static_cast<std::size_t>(INT_MAX)) return unexpected(kTranscribeError + "the audio is too long");

  // An English-only model has no language tokens: it always decodes English.
  const std::string lang = model->multilingual() ? language : std::string(kDefaultLanguage);
  // "auto" passes through for language detection; any other code must be one whisper.cpp knows.
  if (model->multilingual() && lang != "auto" && whisper_lang_id(lang.c_str()) < 0) {
    return unexpected(kTranscribeError + "unknown language code '" + lang + "'");
  }

  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  params.greedy.best_of = 1;
  // params keeps raw pointers into lang and prompt, which both outlive the whisper_full_with_state
  // call.
  params.language = lang.c_str();
  params.translate = false;
  params.n_threads = decoding_threads(std::thread::hardware_concurrency());
  params.print_special = false;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  params.suppress_blank = true;
  params.initial_prompt = prompt ? prompt->c_str() : nullptr;

  take_last_whisper_error();
  OfflineTranscript transcript;
  try {
    std::unique_ptr<whisper_state, StateDeleter> state(whisper_init_state(model->get()));
    if (!state) return unexpected(kStateError + whisper_reason("whisper.cpp could not allocate a decoding state"));

    const int rc =
        whisper_full_with_state(model->get(), state.get(), params, samples.data(), static_cast<int>(samples.size()));
    if (rc != 0) {
      return unexpected(kTranscribeError + whisper_reason("whisper.cpp answered " + std::to_string(rc)));
    }

    const int n = whisper_full_n_segments_from_state(state.get());
    for (int i = 0; i < n; ++i) {
      const char* raw = whisper_full_get_segment_text_from_state(state.get(), i);
      // Null text becomes empty. After cleaning, a segment of fewer than 2 characters is dropped
      // from both the joined text and the segment list.
      const std::string text = clean_segment_text(utf8_lossy(raw != nullptr ? raw : ""));
      if (count_chars(text) < 2) continue;
      if (!transcript.text.empty()) transcript.text.push_back(' ');
      transcript.text += text;
      // whisper.cpp times are in 10 ms units, so a t0 of 250 becomes 2.5 seconds.
      transcript.segments.push_back(
          OfflineSegment{static_cast<double>(whisper_full_get_segment_t0_from_state(state.get(), i)) / 100.0,
                         static_cast<double>(whisper_full_get_segment_t1_from_state(state.get(), i)) / 100.0, text});
    }
  } catch (const std::bad_alloc&) {
    return unexpected(kTranscribeError + "out of memory");
  } catch (const std::exception& e) {
    return unexpected(kTranscribeError + e.what());
  } catch (...) {
    return unexpected(kTranscribeError + "unknown failure inside whisper.cpp");
  }
  // Duration comes from the sample count and kSampleRate, not from segment times, so audio without
  // segments still counts.
  transcript.duration_seconds = static_cast<double>(samples.size()) / static_cast<double>(kSampleRate);
  return transcript;
}

}  // namespace tn::offline_whisper
