/*
 * Looks up one request header by its lower-case name and returns its trimmed value only when every
 * byte is visible ASCII or a tab.
 */
#include "offline_whisper/request_headers.h"

#include <algorithm>

namespace tn::offline_whisper {

std::optional<std::string> header_value(const shell::Headers& headers, const std::string& lower_name) {
  auto it = headers.find(lower_name);
  if (it == headers.end()) return std::nullopt;
  const std::string& raw = it->second;
  const bool visible = std::all_of(raw.begin(), raw.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 32 && b <= 126);
  });
  // Any control or non-ASCII byte rejects the whole value rather than being stripped.
  if (!visible) return std::nullopt;
  const auto first = raw.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const auto last = raw.find_last_not_of(" \t");
  // Example: "\t en \t" gives "en", and a value of only spaces and tabs was already treated as
  // absent.
  return raw.substr(first, last - first + 1);
}

}  // namespace tn::offline_whisper
