#include <gtest/gtest.h>

#include "config/permission_glob.h"

namespace tn::config {
namespace {

TEST(Glob, FlatAndPathModes) {
  struct Case {
    const char* pattern;
    const char* text;
    GlobMode mode;
    bool match;
  };
  const Case cases[] = {
      {"main", "main", GlobMode::kFlat, true},
      {"main", "mainx", GlobMode::kFlat, false},
      {"main", "", GlobMode::kFlat, false},
      {"/*", "/a/b/c", GlobMode::kFlat, true},
      {"/*", "/", GlobMode::kFlat, true},
      {"/*", "", GlobMode::kFlat, false},
      {"https://*", "https://x/y", GlobMode::kFlat, true},
      {"a?c", "abc", GlobMode::kFlat, true},
      {"a?c", "ac", GlobMode::kFlat, false},
      {"**", "a/b", GlobMode::kPath, true},
      {"*", "a/b", GlobMode::kPath, false},
      {"*", "ab", GlobMode::kPath, true},
      {"*/b", "a/b", GlobMode::kPath, true},
      {"a?b", "a/b", GlobMode::kPath, false},
      {"**/*.wav", "x/y/z.wav", GlobMode::kPath, true},
      {"**/*.wav", "x/y/z.txt", GlobMode::kPath, false},
      {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", GlobMode::kFlat, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(glob_match(c.pattern, c.text, c.mode), c.match);
  }
}

}  // namespace
}  // namespace tn::config
