#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace tn::shell {
namespace {

ShellOptions parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return parse_shell_options(static_cast<int>(argv.size()), argv.data());
}

// The development server's origin is granted everything a page of the program may do, and any local
// user can bind its port first: only a build configured for development may load from it.
TEST(ShellOptions, TheDevelopmentServerIsHonouredOnlyInADevelopmentBuild) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* env;  // TN_DEV_SERVER, or nullptr for unset
  };
  const Case cases[] = {
      {"--dev", {"tavronotes", "--dev"}, nullptr},
      {"TN_DEV_SERVER=1", {"tavronotes"}, "1"},
      {"both", {"tavronotes", "--dev", "tavronotes://open"}, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.env) {
      ::setenv("TN_DEV_SERVER", c.env, 1);
    } else {
      ::unsetenv("TN_DEV_SERVER");
    }
    ::testing::internal::CaptureStderr();
    const auto options = parse(c.args);
    const std::string note = ::testing::internal::GetCapturedStderr();
    ::unsetenv("TN_DEV_SERVER");
    EXPECT_EQ(options.dev_server, kDevelopmentBuild);
    EXPECT_EQ(std::count(options.args.begin(), options.args.end(), "--dev"), 0) << "the flag is the shell's own";
    if (!kDevelopmentBuild) {
      EXPECT_NE(note.find("development server is ignored"), std::string::npos) << note;
    }
  }
  ::unsetenv("TN_DEV_SERVER");
  EXPECT_FALSE(parse({"tavronotes"}).dev_server);
}

}  // namespace
}  // namespace tn::shell
