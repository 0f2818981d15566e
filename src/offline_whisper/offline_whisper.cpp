/*
 * Implements the lighter engine operations: a cache check, resolving the bundled model path under
 * the resource folder, a status answer built without loading anything, and the decoding thread
 * count.
 */
#include "offline_whisper/offline_whisper.h"

#include <algorithm>
#include <system_error>

#include "offline_whisper/segment_text.h"
#include "shell/app_handle.h"

namespace tn::offline_whisper {

bool OfflineWhisper::is_loaded() {
  auto cache = cached_context.lock();
  // A poisoned cache mutex gives no guard, so it reads as not loaded; otherwise the cached handle
  // being non-null decides.
  return cache && **cache != nullptr;
}

Expected<std::filesystem::path> model_path(const shell::AppHandle& app) {
  const std::string prefix = "could not resolve the bundled model path: ";
  try {
    std::filesystem::path dir = app.resource_dir();
    if (dir.empty()) return unexpected(prefix + "the resource folder is unknown");
    return dir / kModelRelativePath;
  } catch (const std::exception& e) {
    return unexpected(prefix + e.what());
  }
}

OfflineWhisperStatus status(OfflineWhisper& whisper, const std::filesystem::path& model_file) {
  OfflineWhisperStatus answer;
  answer.loaded = whisper.is_loaded();
  std::error_code ec;
  // The error_code overload keeps a failing check from throwing; any error leaves available false.
  answer.available = std::filesystem::is_regular_file(model_file, ec);
  answer.model_path = utf8_lossy(model_file.native());
  return answer;
}

int decoding_threads(unsigned processor_count) {
  if (processor_count == 0) return 3;
  // Leaves one processor free: 4 processors give 3 threads, 1 gives 1 (clamped up from 0), and 16
  // gives 8.
  return std::clamp(static_cast<int>(processor_count) - 1, 1, 8);
}

}  // namespace tn::offline_whisper
