#include "offline_whisper/records.h"

namespace tn::offline_whisper {

void to_json(nlohmann::json& out, const OfflineSegment& segment) {
  out = nlohmann::json{{"start", segment.start}, {"end", segment.end}, {"text", segment.text}};
}

void to_json(nlohmann::json& out, const OfflineTranscript& transcript) {
  out = nlohmann::json{
      {"text", transcript.text}, {"segments", transcript.segments}, {"duration_seconds", transcript.duration_seconds}};
}

void to_json(nlohmann::json& out, const OfflineWhisperStatus& status) {
  out = nlohmann::json{{"available", status.available}, {"loaded", status.loaded}, {"model_path", status.model_path}};
}

}  // namespace tn::offline_whisper
