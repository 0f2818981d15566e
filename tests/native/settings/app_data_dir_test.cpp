/*
 * Tests app_data_dir. It joins the identifier to $XDG_DATA_HOME when that is an absolute path and
 * otherwise to $HOME/.local/share, and it refuses identifiers that are not a single folder name.
 * ScopedEnv swaps the environment variables for each case and restores them afterwards.
 */
#include "shell/services/app_data_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tn::settings {
namespace {

// Sets or unsets one environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string before setenv, since the pointer from getenv need not
    // stay valid once the variable changes.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }
  // Restores the earlier value, or unsets the variable if it had none.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppDataDir, FollowsTheBaseDirectoryRules) {
  struct Case {
    std::optional<std::string> data_home;
    std::string expected;
  } cases[] = {
      {"/data/home", "/data/home/com.kelmora.zorvane-desktop"},
      {std::nullopt, "/home/u/.local/share/com.kelmora.zorvane-desktop"},
      {"", "/home/u/.local/share/com.kelmora.zorvane-desktop"},
      {"relative/dir", "/home/u/.local/share/com.kelmora.zorvane-desktop"},
  };
  ScopedEnv home("HOME", "/home/u");
  // An empty or relative XDG_DATA_HOME is ignored in favour of the HOME fallback.
  for (const auto& c : cases) {
    // Declared inside the loop so each case is undone at the end of its own iteration and the next
    // case starts from the outer environment.
    ScopedEnv data_home("XDG_DATA_HOME", c.data_home);
    auto dir = app_data_dir("com.kelmora.zorvane-desktop");
    ASSERT_TRUE(dir.has_value()) << dir.error();
    EXPECT_EQ(dir->string(), c.expected) << c.data_home.value_or("(unset)");
  }
}

TEST(AppDataDir, RefusesIdentifiersThatAreNotOneFolderName) {
  for (const char* identifier : {"", ".", "..", "a/b", "../x"}) {
    EXPECT_FALSE(app_data_dir(identifier).has_value()) << identifier;
  }
}

}  // namespace
}  // namespace tn::settings
