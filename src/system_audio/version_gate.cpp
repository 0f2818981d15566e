/*
 * Reads the major and minor numbers from trimmed version text and accepts a major of 15 or more,
 * or 14 with a minor of 6 or more. For example, "14.6.1" gives 14 and 6 and is accepted, "14" has
 * no minor and is refused, and "14.5" is refused.
 */
#include "system_audio/version_gate.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace tn::system_audio {

namespace {

// Unsigned 32-bit decimal: digits, optionally after one '+'.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after every digit keeps the 64-bit value from overflowing, since 4294967295 × 10 +
    // 9 still fits.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace

bool macos_version_supports_capture(std::string_view product_version) {
  const std::string_view text = trim(product_version);
  const auto first_dot = text.find('.');
  const std::string_view major_text = text.substr(0, first_dot);
  std::optional<std::string_view> minor_text;
  if (first_dot != std::string_view::npos) {
    const std::string_view rest = text.substr(first_dot + 1);
    minor_text = rest.substr(0, rest.find('.'));
  }
  // An empty or non-numeric major counts as 0, so text such as "abc" or ".6" is refused.
  const std::uint32_t major = parse_u32(major_text).value_or(0);
  if (major >= 15) return true;
  if (major != 14 || !minor_text) return false;
  const auto minor = parse_u32(*minor_text);
  return minor && *minor >= 6;
}

}  // namespace tn::system_audio
