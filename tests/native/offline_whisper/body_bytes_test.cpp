/*
 * Checks how wav_bytes_from_body turns a request body into WAV bytes. A raw byte body passes
 * whole, even when empty. A JSON array keeps the low byte of each non-negative integer and drops
 * every other element. Any other JSON body, or one that leaves no bytes, gives a single fixed
 * error.
 */
#include "offline_whisper/body_bytes.h"

#include <gtest/gtest.h>

namespace tn::offline_whisper {
namespace {

using nlohmann::json;

TEST(WavBytesFromBody, RawBodyIsTakenWhole) {
  EXPECT_EQ(*wav_bytes_from_body(shell::Bytes{1, 2, 255}), (shell::Bytes{1, 2, 255}));
  auto empty = wav_bytes_from_body(shell::Bytes{});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(WavBytesFromBody, ArrayKeepsLowBytesOfNonNegativeIntegers) {
  auto bytes = wav_bytes_from_body(json::parse("[82, 73, 70, 70, 300, -1, 2.5]"));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, (shell::Bytes{82, 73, 70, 70, 44}));
  // 511 keeps 255, and 1099511627781 (2^40 + 5) keeps 5; the string and the null are dropped.
  EXPECT_EQ(*wav_bytes_from_body(json::parse("[256, 511, 0, \"7\", null, 1099511627781]")),
            (shell::Bytes{0, 255, 0, 5}));
  // A non-negative value held as a signed integer counts the same.
  EXPECT_EQ(*wav_bytes_from_body(json::array({json(std::int64_t{65}), json(std::int64_t{-65})})), (shell::Bytes{65}));
}

TEST(WavBytesFromBody, RefusesBodiesThatGiveNoBytes) {
  for (const char* body : {"[]", "[\"a\", \"b\"]", "[-1, 2.5, true]", "{}", "{\"0\": 82}", "null", "\"RIFF\"", "82"}) {
    auto bytes = wav_bytes_from_body(json::parse(body));
    ASSERT_FALSE(bytes.has_value()) << body;
    EXPECT_EQ(bytes.error(), "expected the WAV bytes as the request body") << body;
  }
}

}  // namespace
}  // namespace tn::offline_whisper
