// On-device transcription engine: the shared engine state and the operations the commands use.
//
// One OfflineWhisper lives for the whole process. The first warm-up or transcription that finds no
// cached model loads it; after that the model stays loaded and is shared read-only, while each
// transcription gets its own decoding state and runs alone (transcription_lock).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/expected.h"
#include "offline_whisper/engine.h"
#include "offline_whisper/poisonable_mutex.h"
#include "offline_whisper/records.h"

namespace tn::shell {
class AppHandle;
}

namespace tn::offline_whisper {

using ModelHandle = std::shared_ptr<const WhisperModel>;

inline constexpr std::uint32_t kSampleRate = 16000;
inline constexpr std::size_t kMinSamples = 17600;  // 1.1 s; shorter audio is padded with zeros
inline constexpr const char* kDefaultLanguage = "en";
inline constexpr const char* kModelRelativePath = "models/ggml-base.en-q5_1.bin";

class OfflineWhisper {
 public:
  OfflineWhisper() = default;
  OfflineWhisper(const OfflineWhisper&) = delete;
  OfflineWhisper& operator=(const OfflineWhisper&) = delete;

  // Held for the whole of one transcription.
  PoisonableMutex<std::monostate> transcription_lock;
  // The loaded model; empty until the first successful load, then never replaced. Holders only
  // look up or store the handle, never load or transcribe while holding it.
  PoisonableMutex<ModelHandle> cached_context;

  // Whether a model is cached; false when the cache lock is poisoned.
  bool is_loaded();
};

// The bundled model's path inside the program's resource folder.
Expected<std::filesystem::path> model_path(const shell::AppHandle& app);

// Never loads: a cache lookup and one file-system check.
OfflineWhisperStatus status(OfflineWhisper& whisper, const std::filesystem::path& model_file);

// The cached model, or the model loaded now from `model_file` (and cached if the cache is still empty).
Expected<ModelHandle> context(OfflineWhisper& whisper, const std::filesystem::path& model_file);
Expected<ModelHandle> context(OfflineWhisper& whisper, const shell::AppHandle& app);

// Transcribes 16 kHz mono samples; waits while another transcription runs. An English-only model
// always decodes as "en".
Expected<OfflineTranscript> transcribe(OfflineWhisper& whisper, const ModelHandle& model,
                                       const std::vector<float>& samples, const std::string& language,
                                       const std::optional<std::string>& prompt);

// Processor count - 1 within 1..8; 3 when the count is unknown (0).
int decoding_threads(unsigned processor_count);

}  // namespace tn::offline_whisper
