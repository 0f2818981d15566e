// The answers of the offline transcription commands.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tn::offline_whisper {

struct OfflineSegment {
  double start = 0.0;  // seconds from the start of the submitted audio
  double end = 0.0;
  std::string text;
};

struct OfflineTranscript {
  std::string text;  // the kept segment texts joined with one space
  std::vector<OfflineSegment> segments;
  double duration_seconds = 0.0;  // decoded samples (after padding) / 16 kHz
};

struct OfflineWhisperStatus {
  bool available = false;  // the model file exists and is a regular file
  bool loaded = false;     // a model context is cached
  std::string model_path;
};

// Objects keep the records' field order with nlohmann::ordered_json (the command answers).
void to_json(nlohmann::json& out, const OfflineSegment& segment);
void to_json(nlohmann::json& out, const OfflineTranscript& transcript);
void to_json(nlohmann::json& out, const OfflineWhisperStatus& status);
void to_json(nlohmann::ordered_json& out, const OfflineSegment& segment);
void to_json(nlohmann::ordered_json& out, const OfflineTranscript& transcript);
void to_json(nlohmann::ordered_json& out, const OfflineWhisperStatus& status);

}  // namespace tn::offline_whisper
