/*
 * Checks header_value against a set of raw header strings. Spaces and tabs are trimmed from both
 * ends, and only non-empty printable ASCII is returned; anything else gives nullopt, the same as a
 * missing header. The last test shows callers turning nullopt into kDefaultLanguage, which must
 * equal "en".
 */
#include "offline_whisper/request_headers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "offline_whisper/offline_whisper.h"

namespace tn::offline_whisper {
namespace {

struct HeaderCase {
  std::optional<std::string> sent;  // nullopt: header absent
  // Expected result of header_value: nullopt when the sent value is absent or refused, else the
  // trimmed text.
  std::optional<std::string> read;
};

class HeaderValue : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderValue, AcceptsOnlyTrimmedVisibleAscii) {
  // The unrelated "x-other" header is always there, so the absent case fails if the lookup returns
  // a header other than the one named.
  shell::Headers headers{{"x-other", "fr"}};
  if (GetParam().sent) headers["x-language"] = *GetParam().sent;
  EXPECT_EQ(header_value(headers, "x-language"), GetParam().read);
}

// "en\n" is refused while "  de\t" is trimmed, so only spaces and tabs are trimmed and a newline
// makes the whole value invalid; inner spaces and commas are kept.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderValue,
                         ::testing::Values(HeaderCase{std::nullopt, std::nullopt}, HeaderCase{"", std::nullopt},
                                           HeaderCase{"   ", std::nullopt}, HeaderCase{"\t \t", std::nullopt},
                                           HeaderCase{"fr", "fr"}, HeaderCase{"  de\t", "de"},
                                           HeaderCase{"e\xC3\xA9", std::nullopt}, HeaderCase{"en\n", std::nullopt},
                                           HeaderCase{"\x7F"
                                                      "en",
                                                      std::nullopt},
                                           HeaderCase{"a prompt, with words", "a prompt, with words"}));

TEST(HeaderValue, LanguageFallsBackToEnglish) {
  for (const std::string bad : {"", "  ", "\xC3\xA9n", "e\x01n"}) {
    shell::Headers headers{{"x-language", bad}};
    EXPECT_EQ(header_value(headers, "x-language").value_or(kDefaultLanguage), "en") << bad;
  }
  // An empty header map falls back to the default just as a refused value does.
  EXPECT_EQ(header_value({}, "x-language").value_or(kDefaultLanguage), "en");
}

}  // namespace
}  // namespace tn::offline_whisper
