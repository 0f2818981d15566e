/*
 * Checks the opener service with the desktop launcher replaced by a small shell script, named
 * through TN_OPENER_COMMAND. The script appends each of its arguments as one line to a log file.
 * One test sends allowed and refused URLs and compares the logged lines with the allowed ones. The
 * other points the session bus at nothing, so revealing a file falls back to opening its folder.
 * Launcher processes run on their own, so the log is polled until the expected number of lines has
 * appeared.
 */
#include "shell/services/opener_service.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "test_shell.h"

namespace tn::services_a::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The launcher the opener runs instead of the desktop's handler: it records its arguments.
class RecordingLauncher {
 public:
  // The script quotes "$@" and prints each argument with printf %s, so each argument is logged as
  // given, one per line.
  RecordingLauncher() {
    script_ = dir_.path() / "open";
    log_ = dir_.path() / "opened.log";
    std::ofstream(script_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log_.string()
                           << "'; done\n";
    // owner_all sets the execute bit, which running the script as a command needs.
    fs::permissions(script_, fs::perms::owner_all);
    ::setenv("TN_OPENER_COMMAND", script_.c_str(), 1);
  }
  // Unsetting the variable keeps later tests in this process from running a script whose folder is
  // removed with dir_.
  ~RecordingLauncher() { ::unsetenv("TN_OPENER_COMMAND"); }

  // The lines recorded once `count` have arrived (or what is there after a while).
  std::vector<std::string> opened(std::size_t count) const {
    std::vector<std::string> lines;
    // Polls up to 300 times at 10 ms, about 3 s, re-reading the whole log each time. If the lines
    // never come, it returns fewer than count.
    for (int i = 0; i < 300; ++i) {
      lines.clear();
      std::ifstream in(log_);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
  }
  const fs::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  fs::path script_, log_;
};

TEST(Opener, OpensOnlyTheAllowedSchemesAndPassesTheUrlAsOneArgument) {
  RecordingLauncher launcher;
  TestShell shell;
  auto opener = shell::make_opener_service();
  // The first allowed URL carries shell substitution text. The final check that no file x exists
  // in the working folder shows it was passed on as data, not run.
  const std::vector<std::string> allowed = {"https://example.org/a?b=$(touch${IFS}x)&c=`id`;ls", "http://example.org/",
                                            "mailto:team@example.org", "tel:+4912345"};
  for (const auto& url : allowed) {
    auto answer = shell.call(*opener, "open_url", {{"url", url}});
    EXPECT_TRUE(answer.ok()) << url << ": " << answer.error;
  }
  // The refused list covers other schemes, a URL with a space, and a bare -x that a launcher could
  // read as an option.
  for (const std::string url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "smb://host/share",
                                "https://example.org/a b", "ms-settings:privacy-microphone", "-x"}) {
    EXPECT_EQ(shell.call(*opener, "open_url", {{"url", url}}).kind, Answer::Kind::kError) << url;
  }
  // Each URL is handed to its own launcher process, so the lines may arrive in any order.
  auto opened = launcher.opened(allowed.size());
  std::sort(opened.begin(), opened.end());
  auto expected = allowed;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);
  EXPECT_FALSE(fs::exists("x"));
}

TEST(Opener, RevealFallsBackToOpeningTheFolderWithoutAFileManagerService) {
  RecordingLauncher launcher;
  // No session bus: the file manager cannot be asked.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  TestShell shell;
  auto opener = shell::make_opener_service();
  std::ofstream(launcher.dir() / "rec.wav") << "x";
  auto answer = shell.start(*opener, "reveal_item_in_dir", {{"path", (launcher.dir() / "rec.wav").string()}});
  // Between 10 ms waits, up to 500 times, the default GLib main context is run once without
  // blocking, so work queued there can finish.
  for (int i = 0; i < 500 && answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; ++i) {
    g_main_context_iteration(nullptr, FALSE);
  }
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  auto got = answer.get();
  EXPECT_TRUE(got.ok()) << got.error;
  // The fallback opens the file's folder as a file URL, not the file itself.
  EXPECT_EQ(launcher.opened(1), std::vector<std::string>{"file://" + launcher.dir().string()});
  // A relative path and a missing file are both refused.
  EXPECT_FALSE(shell.call(*opener, "reveal_item_in_dir", {{"path", "relative/x"}}).ok());
  EXPECT_FALSE(shell.call(*opener, "reveal_item_in_dir", {{"path", (launcher.dir() / "missing").string()}}).ok());
}

}  // namespace
}  // namespace tn::services_a::testing
