/*
 * Runs short checks of the app, updater and process services through TestShell. They cover the
 * identity answers for both windows and the default icon. They also check that the updater refuses
 * a check without configuration and for the floater, that exit reaches the shell with its code,
 * and that a restart can read this process's own command line.
 */
#include <gtest/gtest.h>

#include "shell/services/app_service.h"
#include "shell/services/process_service.h"
#include "shell/services/updater_service.h"
#include "test_shell.h"

namespace tn::services_a::testing {
namespace {

using nlohmann::json;

TEST(AppService, AnswersTheApplicationsIdentityAndIcon) {
  TestShell shell;
  auto app = shell::make_app_service();
  for (const char* window : {"main", "floater"}) {
    EXPECT_EQ(shell.call(*app, "name", json::object(), window).value, "TavroNotes");
    EXPECT_EQ(shell.call(*app, "version", json::object(), window).value, "1.0.2");
    EXPECT_EQ(shell.call(*app, "identifier", json::object(), window).value, "com.kelmora.zorvane-desktop");
  }
  auto icon = shell.call(*app, "default_window_icon");
  ASSERT_TRUE(icon.ok()) << icon.error;
  EXPECT_EQ(icon.value["width"], 32);
  EXPECT_EQ(icon.value["height"], 32);
  // 32 × 32 pixels at 4 RGBA bytes each is 4096 bytes.
  EXPECT_EQ(icon.value["rgba"].size(), 4096u);
  EXPECT_TRUE(shell.call(*app, "shell_version").value.is_string());
}

TEST(UpdaterService, CheckNamesTheMissingConfigurationAndIsRefusedToTheFloater) {
  TestShell shell;
  auto updater = shell::make_updater_service(shell.config().plugins["updater"]);  // the built-in key is empty
  auto answer = shell.call(*updater, "check");
  ASSERT_EQ(answer.kind, Answer::Kind::kError);
  EXPECT_NE(answer.error.find("not configured"), std::string::npos) << answer.error;
  // This shows only that the floater gets an error, not whether the gate or the service refused.
  EXPECT_EQ(shell.call(*updater, "check", json::object(), "floater").kind, Answer::Kind::kError);
}

TEST(ProcessService, ExitEndsThroughTheShellWithTheCode) {
  TestShell shell;
  auto process = shell::make_process_service();
  // TestShell::exit only records the code, so the test process keeps running and the future can be
  // dropped.
  shell.start(*process, "exit", {{"code", 3}});
  EXPECT_EQ(shell.exit_code(), 3);
  // A code given as a string is refused rather than converted.
  EXPECT_EQ(shell.call(*process, "exit", {{"code", "3"}}).kind, Answer::Kind::kError);
}

TEST(ProcessService, ARestartUsesThisProcesssOwnCommandLine) {
  auto args = shell::own_command_line();
  ASSERT_TRUE(args) << args.error();
  ASSERT_FALSE(args->empty());
  // The first argument is the path of this test binary, whose name holds services_a_tests.
  EXPECT_NE(args->front().find("services_a_tests"), std::string::npos);
}

}  // namespace
}  // namespace tn::services_a::testing
