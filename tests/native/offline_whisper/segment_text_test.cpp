/*
 * Checks three text helpers. clean_segment_text deletes bracketed spans, including nested ones and
 * an unclosed one running to the end, turns every run of whitespace into one space, and trims the
 * ends. utf8_lossy keeps valid UTF-8 and replaces invalid bytes with U+FFFD. count_chars counts
 * code points rather than bytes.
 */
#include "offline_whisper/segment_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tn::offline_whisper {
namespace {

struct CleanCase {
  std::string in;
  // Expected text after cleaning; it can be empty when the whole input was bracketed.
  std::string out;
};

class CleanSegmentText : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanSegmentText, RemovesBracketsAndCollapsesWhitespace) {
  EXPECT_EQ(clean_segment_text(GetParam().in), GetParam().out);
}

// "[a [b] c] ok" giving "ok" shows brackets are counted by depth, so the outer ] closes the span.
// A lone ] with no opener is kept as text. Non-ASCII letters outside brackets survive unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, CleanSegmentText,
                         ::testing::Values(CleanCase{" [MUSIC] Hello   world ", "Hello world"},
                                           CleanCase{"[a [b] c] ok", "ok"}, CleanCase{"ok ] fine", "ok ] fine"},
                                           CleanCase{"x [unclosed", "x"}, CleanCase{"[BLANK_AUDIO]", ""},
                                           CleanCase{"\tline\none\r\n", "line one"},
                                           // no-break space, ideographic space and line separator are whitespace too
                                           CleanCase{"a\xC2\xA0"
                                                     "b\xE3\x80\x80"
                                                     "c\xE2\x80\xA8"
                                                     "d",
                                                     "a b c d"},
                                           CleanCase{"caf\xC3\xA9 [x] na\xC3\xAFve", "caf\xC3\xA9 na\xC3\xAFve"},
                                           CleanCase{"", ""}));

struct LossyCase {
  std::string in;
  // Expected output, written with kFffd wherever a replacement is due.
  std::string out;
};

class Utf8Lossy : public ::testing::TestWithParam<LossyCase> {};

// Each case compares the whole output string, so both the number and the position of replacements
// are checked.
TEST_P(Utf8Lossy, ReplacesEachMaximalInvalidSequence) { EXPECT_EQ(utf8_lossy(GetParam().in), GetParam().out); }

// Declared before the instantiation below because the expected strings are built from it.
const std::string kFffd = "\xEF\xBF\xBD";

// A truncated sequence whose leading bytes could still start a valid character counts as one
// invalid run. Bytes that can never start one are replaced one by one, as the last two invalid
// cases show. A complete 4-byte sequence passes through untouched.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Lossy,
                         ::testing::Values(LossyCase{"plain", "plain"}, LossyCase{"caf\xC3\xA9", "caf\xC3\xA9"},
                                           LossyCase{"ok\xFFok", "ok" + kFffd + "ok"},
                                           // a cut-off 3-byte and 4-byte sequence each become one U+FFFD
                                           LossyCase{"a\xE2\x82", "a" + kFffd},
                                           LossyCase{"\xF0\x9F\x98"
                                                     "b",
                                                     kFffd + "b"},
                                           // a surrogate's encoding is three invalid bytes
                                           LossyCase{"\xED\xA0\x80", kFffd + kFffd + kFffd},
                                           LossyCase{"\xC0\xAF", kFffd + kFffd},
                                           LossyCase{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}));

TEST(CountChars, CountsScalarValuesNotBytes) {
  EXPECT_EQ(count_chars("ok"), 2u);
  EXPECT_EQ(count_chars("\xC3\xA9"), 1u);
  // The 4-byte sequence counts as one, so the string counts 2 even though it is 5 bytes long.
  EXPECT_EQ(count_chars("\xF0\x9F\x98\x80!"), 2u);
  EXPECT_EQ(count_chars(""), 0u);
}

}  // namespace
}  // namespace tn::offline_whisper
