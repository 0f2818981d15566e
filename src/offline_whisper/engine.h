// The loaded whisper.cpp model, shared read-only by every transcription.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/expected.h"

struct whisper_context;

namespace tn::offline_whisper {

class WhisperModel {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Checks the file, then loads it. The error is the reason alone (callers add their context).
  // Never lets an exception from whisper.cpp out.
  static Expected<std::shared_ptr<WhisperModel>> load(const std::vector<std::uint8_t>& file_bytes);

  ~WhisperModel();
  WhisperModel(const WhisperModel&) = delete;
  WhisperModel& operator=(const WhisperModel&) = delete;

  whisper_context* get() const { return context_; }
  bool multilingual() const { return multilingual_; }

  // Only load() makes models (Key is private); public for make_shared.
  WhisperModel(Key, whisper_context* context, bool multilingual) : context_(context), multilingual_(multilingual) {}

 private:
  whisper_context* context_;
  bool multilingual_;
};

}  // namespace tn::offline_whisper
