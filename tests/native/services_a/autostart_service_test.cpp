#include "shell/services/autostart_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "test_shell.h"

namespace tn::services_a::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(Autostart, EnableIsEnabledDisableForTheMainWindowOnly) {
  TempDir dir;
  ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  TestShell shell;
  auto service = shell::make_autostart_service("TavroNotes", "com.kelmora.zorvane-desktop");
  const auto entry = dir.path() / "config" / "autostart" / "com.kelmora.zorvane-desktop.desktop";

  EXPECT_EQ(shell.call(*service, "is_enabled").value, false);
  ASSERT_TRUE(shell.call(*service, "enable").ok());
  EXPECT_EQ(shell.call(*service, "is_enabled").value, true);
  std::ifstream in(entry);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Name=TavroNotes\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Exec=\"" + fs::read_symlink("/proc/self/exe").string() + "\"\n"), std::string::npos) << text;
  ASSERT_TRUE(shell.call(*service, "disable").ok());
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(shell.call(*service, "is_enabled").value, false);
  EXPECT_TRUE(shell.call(*service, "disable").ok());  // nothing to remove

  for (const char* op : {"enable", "disable", "is_enabled"}) {
    EXPECT_EQ(shell.call(*service, op, json::object(), "floater").kind, Answer::Kind::kError) << op;
  }
  EXPECT_FALSE(fs::exists(entry));
}

TEST(Autostart, ExecArgumentsAreQuotedAndEscaped) {
  EXPECT_EQ(shell::desktop_exec_argument("/opt/Tavro Notes/tavronotes"), "\"/opt/Tavro Notes/tavronotes\"");
  // '$' and '"' take one backslash (written twice in the file), '%' is doubled.
  EXPECT_EQ(shell::desktop_exec_argument("/a$b\"c%d"), "\"/a\\\\$b\\\\\"c%%d\"");
  EXPECT_EQ(shell::desktop_exec_argument("/a\\b"), "\"/a\\\\\\\\b\"");
}

TEST(Autostart, HiddenOrDisabledEntriesDoNotCount) {
  EXPECT_TRUE(shell::autostart_entry_enabled(shell::autostart_entry_text("TavroNotes", "/usr/bin/tavronotes")));
  EXPECT_FALSE(shell::autostart_entry_enabled("[Desktop Entry]\nHidden = true\n"));
  EXPECT_FALSE(shell::autostart_entry_enabled("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n"));
  EXPECT_TRUE(shell::autostart_entry_enabled("[Desktop Entry]\n[Other]\nHidden=true\n"));
}

}  // namespace
}  // namespace tn::services_a::testing
