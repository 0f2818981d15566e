/*
 * Checks macos_version_supports_capture against a table: 14.6 and later pass, even with
 * surrounding whitespace, a trailing newline or plus signs. A missing minor version, non-digits,
 * negatives and an overflowing major fail.
 */
#include "system_audio/version_gate.h"

#include <gtest/gtest.h>

namespace tn::system_audio {
namespace {

TEST(MacosVersionGate, Table) {
  const std::pair<const char*, bool> cases[] = {
      {"14.6", true},   {"14.6.1", true}, {"14.10", true},          {"15.0", true},  {"15", true},
      {"26.1\n", true}, {" 14.7 ", true}, {"+14.6", true},          {"14.+6", true}, {"14.5.1", false},
      {"14", false},    {"14.", false},   {"13.7", false},          {"", false},     {"14.x", false},
      {"x.9", false},   {"14.-6", false}, {"99999999999.0", false},
  };
  for (const auto& [text, supported] : cases) {
    EXPECT_EQ(macos_version_supports_capture(text), supported) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace tn::system_audio
