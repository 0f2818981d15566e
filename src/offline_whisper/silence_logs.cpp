/*
 * Installs one log callback for whisper.cpp and ggml that prints nothing and keeps only the latest
 * error message. The message is stored per thread, and take_last_whisper_error hands it back.
 */
#include "offline_whisper/silence_logs.h"

#include <ggml.h>
#include <whisper.h>

#include <mutex>

namespace tn::offline_whisper {

namespace {

thread_local std::string last_error;
thread_local bool continuing_error = false;

void keep_errors_only(enum ggml_log_level level, const char* text, void*) {
  if (text == nullptr) return;
  if (level == GGML_LOG_LEVEL_ERROR) {
    last_error = text;
    continuing_error = true;
  } else if (level == GGML_LOG_LEVEL_CONT && continuing_error) {
    last_error += text;
  } else {
    continuing_error = false;
  }
}

}  // namespace

void silence_whisper_logs() {
  static std::once_flag once;
  std::call_once(once, [] {
    whisper_log_set(keep_errors_only, nullptr);
    ggml_log_set(keep_errors_only, nullptr);
  });
}

std::string take_last_whisper_error() {
  std::string text = std::move(last_error);
  last_error.clear();
  continuing_error = false;
  // whisper.cpp's messages read "function: what happened\n"; keep what happened.
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // The prefix is stripped only when the first space follows ": ". So "whisper_init: failed to
  // open" becomes "failed to open", while "failed to read: x" is kept whole.
  if (auto colon = text.find(": "); colon != std::string::npos && text.find(' ') > colon) {
    text.erase(0, colon + 2);
  }
  return text;
}

}  // namespace tn::offline_whisper
