/*
 * Turns a transcription request body into WAV bytes, from either raw bytes or a JSON array of
 * numbers.
 */
#include "offline_whisper/body_bytes.h"

#include <cstdint>
#include <string>

namespace tn::offline_whisper {

Expected<shell::Bytes> wav_bytes_from_body(const shell::Payload& body) {
  if (const auto* raw = std::get_if<shell::Bytes>(&body)) return *raw;

  const auto& json = std::get<nlohmann::json>(body);
  if (!json.is_array()) return unexpected(std::string(kExpectedWavBodyError));
  shell::Bytes bytes;
  bytes.reserve(json.size());
  for (const auto& element : json) {
    // Example: [300, -1, "a", 7] gives {44, 7}, since 300 & 0xFF is 44 and the negative and string
    // elements are skipped.
    if (element.is_number_unsigned()) {
      bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>() & 0xFF));
    } else if (element.is_number_integer() && element.get<std::int64_t>() >= 0) {
      bytes.push_back(static_cast<std::uint8_t>(element.get<std::int64_t>() & 0xFF));
    }
  }
  if (bytes.empty()) return unexpected(std::string(kExpectedWavBodyError));
  return bytes;
}

}  // namespace tn::offline_whisper
