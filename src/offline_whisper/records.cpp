/*
 * Serialises the transcription records to JSON. Each record has one template builder that both
 * nlohmann::json and nlohmann::ordered_json instantiate, so the two to_json overload sets produce
 * the same keys and values. They differ only in key order: ordered_json keeps the order written
 * here, while plain json sorts keys. A transcript's segments go through the same segment builder
 * as a lone segment.
 */
#include "offline_whisper/records.h"

namespace tn::offline_whisper {

namespace {

template <typename Json>
Json segment_json(const OfflineSegment& segment) {
  return Json{{"start", segment.start}, {"end", segment.end}, {"text", segment.text}};
}

template <typename Json>
Json transcript_json(const OfflineTranscript& transcript) {
  Json segments = Json::array();
  // Segments keep the transcript's order inside the JSON array.
  for (const auto& s : transcript.segments) segments.push_back(segment_json<Json>(s));
  return Json{{"text", transcript.text}, {"segments", std::move(segments)},
              {"duration_seconds", transcript.duration_seconds}};
}

template <typename Json>
Json status_json(const OfflineWhisperStatus& status) {
  return Json{{"available", status.available}, {"loaded", status.loaded}, {"model_path", status.model_path}};
}

}  // namespace

void to_json(nlohmann::json& out, const OfflineSegment& segment) { out = segment_json<nlohmann::json>(segment); }
void to_json(nlohmann::json& out, const OfflineTranscript& transcript) {
  out = transcript_json<nlohmann::json>(transcript);
}
void to_json(nlohmann::json& out, const OfflineWhisperStatus& status) { out = status_json<nlohmann::json>(status); }

void to_json(nlohmann::ordered_json& out, const OfflineSegment& segment) {
  out = segment_json<nlohmann::ordered_json>(segment);
}
void to_json(nlohmann::ordered_json& out, const OfflineTranscript& transcript) {
  out = transcript_json<nlohmann::ordered_json>(transcript);
}
void to_json(nlohmann::ordered_json& out, const OfflineWhisperStatus& status) {
  out = status_json<nlohmann::ordered_json>(status);
}

}  // namespace tn::offline_whisper
