/*
 * Tests deep-link handling: `deep_links_in` picks the arguments whose scheme is one of `kSchemes`,
 * and a deep-link service built from the start arguments reports them as current and announces
 * links from later arguments.
 */
#include "shell/services/deep_link_service.h"

#include <gtest/gtest.h>

#include "test_shell.h"

namespace tn::services_a::testing {
namespace {

using nlohmann::json;
const std::vector<std::string> kSchemes = {"tavronotes", "zorvaneapp"};

TEST(DeepLinks, OnlyArgumentsWithTheSchemesAreLinks) {
  // Only the upper-case link and the `zorvaneapp` link pass, and they keep their order and case.
  // The program path, the flag, the other scheme, the scheme with an extra letter, the link
  // holding a newline and the bare colon are all dropped.
  const std::vector<std::string> args = {"/usr/bin/tavronotes",       "--flag",          "TAVRONOTES://SHARE/abc%20d",
                                         "zorvaneapp://action-items", "https://x.test/", "tavronotesx://a",
                                         "tavronotes://a\nb",         ":nothing"};
  EXPECT_EQ(shell::deep_links_in(args, kSchemes),
            (std::vector<std::string>{"TAVRONOTES://SHARE/abc%20d", "zorvaneapp://action-items"}));
}

TEST(DeepLinks, TheFirstStartsLinksAreCurrentAndLaterLinksAreAnnounced) {
  TestShell shell;
  auto none = shell::make_deep_link_service(kSchemes, {"/usr/bin/tavronotes"});
  EXPECT_EQ(shell.call(*none, "get_current").value, nullptr);

  // `get_current` answers with the same array for the `floater` page as for `main`.
  auto service = shell::make_deep_link_service(kSchemes, {"/usr/bin/tavronotes", "tavronotes://share/t1"});
  EXPECT_EQ(shell.call(*service, "get_current").value, json::array({"tavronotes://share/t1"}));
  EXPECT_EQ(shell.call(*service, "get_current", json::object(), "floater").value,
            json::array({"tavronotes://share/t1"}));

  service->handle_arguments(shell, {"/usr/bin/tavronotes", "--nothing"});
  EXPECT_TRUE(shell.events().empty());
  service->handle_arguments(shell, {"/usr/bin/tavronotes", "zorvaneapp://action-items?bucket=overdue"});
  ASSERT_EQ(shell.events().size(), 1u);
  EXPECT_EQ(shell.events()[0].name, "deep-link://new-url");
  EXPECT_EQ(shell.events()[0].payload, json::array({"zorvaneapp://action-items?bucket=overdue"}));
  EXPECT_EQ(shell.call(*service, "get_current").value, json::array({"zorvaneapp://action-items?bucket=overdue"}));
}

}  // namespace
}  // namespace tn::services_a::testing
