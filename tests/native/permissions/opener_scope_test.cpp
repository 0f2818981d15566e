#include <gtest/gtest.h>

#include "config/permissions.h"

namespace tn::config {
namespace {

ScopeValues open_url_scopes() {
  auto table = build_permission_table();
  EXPECT_TRUE(table.has_value());
  PermissionGate gate(std::move(*table), app_page_origins(false));
  auto scopes = gate.check("opener", "open_url", "floater", "app://localhost/index.html#/floater");
  EXPECT_TRUE(scopes.has_value());
  return *scopes;
}

TEST(OpenerScope, Schemes) {
  const ScopeValues scopes = open_url_scopes();
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"mailto:support@tavronotes.app?subject=Hello%20there", true},
      {"tel:+15551234567", true},
      {"http://example.com/", true},
      {"https://tavronotes.app/login?redirect=app", true},
      {"HTTPS://Example.com/", true},
      {"MailTo:someone@example.com", true},
      {"ms-settings:privacy-microphone", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"ftp://example.com/", false},
      {"smb://server/share", false},
      {"tavronotes://open?id=1", false},
      {"zorvaneapp://x", false},
      {"https:", false},
      {"http:/example.com", false},
      {"/home/user/file", false},
      {"mailto", false},
      {" https://example.com/", false},
      {"https://example.com/\nfile:///etc/passwd", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(opener_allowed(scopes, c.url), c.allowed);
  }
}

TEST(OpenerScope, SystemSettingsOnlyThroughTheCommandScope) {
  auto table = build_permission_table();
  ASSERT_TRUE(table.has_value());
  const ScopeValues global = table->global_scopes.at("opener");
  EXPECT_TRUE(opener_allowed(global, "https://example.com/"));
  EXPECT_FALSE(opener_allowed(global, "ms-settings:privacy-microphone"));
}

TEST(OpenerScope, RefusalNamesTheUrl) {
  auto refused = check_opener_url(open_url_scopes(), "file:///etc/passwd");
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("file:///etc/passwd"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace tn::config
