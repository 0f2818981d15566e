#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/permissions.h"

namespace tn::config {
namespace {

PermissionGate release_gate() {
  auto table = build_permission_table();
  EXPECT_TRUE(table.has_value());
  return PermissionGate(std::move(*table), app_page_origins(false));
}

constexpr const char* kAppPage = "app://localhost/index.html";

struct GrantCase {
  const char* service;
  const char* operation;
  bool main;
  bool floater;
};

// One or more operations of every service, the main-only services, and operations the table leaves out.
const GrantCase kGrantCases[] = {
    {"app", "name", true, true},
    {"app", "version", true, true},
    {"app", "shell_version", true, true},
    {"app", "default_window_icon", true, true},
    {"deep-link", "get_current", true, true},
    {"dialog", "open", true, true},
    {"dialog", "message", true, true},
    {"event", "emit_to", true, true},
    {"event", "listen", true, true},
    {"fs", "read_file", true, true},
    {"fs", "write_text_file", true, true},
    {"fs", "read_text_file_lines_next", true, true},
    {"fs", "sync_dir", true, true},
    {"http", "fetch", true, true},
    {"http", "fetch_send", true, true},
    {"http", "fetch_cancel_body", true, true},
    {"image", "from_bytes", true, true},
    {"menu", "set_as_windows_menu_for_nsapp", true, true},
    {"notification", "request_permission", true, true},
    {"notification", "notify", true, true},
    {"opener", "open_url", true, true},
    {"opener", "reveal_item_in_dir", true, true},
    {"path", "resolve_directory", true, true},
    {"process", "exit", true, true},
    {"process", "restart", true, true},
    {"resources", "close", true, true},
    {"store", "get_store", true, true},
    {"store", "set", true, true},
    {"tray", "set_show_menu_on_left_click", true, true},
    {"webview", "webview_size", true, true},
    {"window", "show", true, true},
    {"window", "hide", true, true},
    {"window", "set_focus", true, true},
    {"window", "minimize", true, true},
    {"window", "unminimize", true, true},
    {"window", "set_position", true, true},
    {"window", "set_size", true, true},
    {"window", "available_monitors", true, true},
    {"window", "start_dragging", true, true},
    {"credential-store", "get", true, true},
    {"credential-store", "set", true, true},
    {"credential-store", "delete", true, true},
    {"autostart", "enable", true, false},
    {"autostart", "disable", true, false},
    {"autostart", "is_enabled", true, false},
    {"updater", "check", true, false},
    {"updater", "download", true, false},
    {"updater", "install", true, false},
    {"updater", "download_and_install", true, false},
    // Not granted to any window.
    {"window", "maximize", false, false},
    {"window", "unmaximize", false, false},
    {"window", "set_resizable", false, false},
    {"window", "set_decorations", false, false},
    {"window", "set_skip_taskbar", false, false},
    {"window", "create", false, false},
    {"tray", "set_icon_as_template_for_nsapp", false, false},
    {"menu", "set_as_app_menu_for_nsapp", false, false},
    {"fs", "read_dir", false, false},
    {"fs", "watch", false, false},
    {"shell", "execute", false, false},
    {"credential-store", "list", false, false},
    {"", "", false, false},
};

TEST(Grants, ServiceOperationWindowTable) {
  const PermissionGate gate = release_gate();
  for (const auto& c : kGrantCases) {
    SCOPED_TRACE(std::string(c.service) + "|" + c.operation);
    EXPECT_EQ(gate.check(c.service, c.operation, "main", kAppPage).has_value(), c.main);
    EXPECT_EQ(gate.check(c.service, c.operation, "floater", kAppPage).has_value(), c.floater);
    EXPECT_FALSE(gate.check(c.service, c.operation, "other", kAppPage).has_value());
    EXPECT_FALSE(gate.check(c.service, c.operation, "", kAppPage).has_value());
  }
}

TEST(Grants, EveryGrantedOperationFollowsItsWindows) {
  const PermissionGate gate = release_gate();
  const std::set<std::string> main_only = {"autostart", "updater"};
  std::size_t both = 0;
  std::size_t main = 0;
  for (const auto& [key, entries] : gate.table().grants) {
    const auto& [service, operation] = key;
    SCOPED_TRACE(service + "|" + operation);
    EXPECT_TRUE(gate.check(service, operation, "main", kAppPage).has_value());
    const bool floater = gate.check(service, operation, "floater", kAppPage).has_value();
    EXPECT_EQ(floater, !main_only.contains(service));
    EXPECT_FALSE(gate.check(service, operation, "Main", kAppPage).has_value());
    (floater ? both : main) += 1;
  }
  // The listed operations: 171 for both windows plus the credential store's three; 7 for "main" alone.
  EXPECT_EQ(both, 174u);
  EXPECT_EQ(main, 7u);
}

TEST(Grants, RefusalNamesServiceOperationAndWindow) {
  const PermissionGate gate = release_gate();
  auto refused = gate.check("autostart", "enable", "floater", kAppPage);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("\"autostart\""), std::string::npos) << refused.error();
  EXPECT_NE(refused.error().find("\"enable\""), std::string::npos) << refused.error();
  EXPECT_NE(refused.error().find("\"floater\""), std::string::npos) << refused.error();

  auto unknown = gate.check("window", "maximize", "main", kAppPage);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_NE(unknown.error().find("\"maximize\""), std::string::npos) << unknown.error();
  EXPECT_NE(unknown.error().find("\"main\""), std::string::npos) << unknown.error();
}

TEST(Grants, OnlyTheApplicationsOwnPagesGetAnything) {
  const PermissionGate release = release_gate();
  auto table = build_permission_table();
  ASSERT_TRUE(table.has_value());
  const PermissionGate development(std::move(*table), app_page_origins(true));

  struct OriginCase {
    const char* page;
    bool release;
    bool development;
  };
  const OriginCase cases[] = {
      {"app://localhost", true, true},
      {"app://localhost/index.html#/floater", true, true},
      {"APP://LocalHost/index.html", true, true},
      {"http://127.0.0.1:1420/", false, true},
      {"http://127.0.0.1:1421/", false, false},
      {"http://localhost:1420/", false, false},
      {"https://evil.com/index.html", false, false},
      {"https://tavronotes.app/", false, false},
      {"app://localhost.evil.com/", false, false},
      {"app://evil/", false, false},
      {"app://", false, false},
      {"about:blank", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // Even the operations every window may call are refused to a foreign page.
    EXPECT_EQ(release.check("app", "version", "main", c.page).has_value(), c.release);
    EXPECT_EQ(release.check("store", "get", "floater", c.page).has_value(), c.release);
    EXPECT_EQ(development.check("app", "version", "main", c.page).has_value(), c.development);
  }
  auto refused = release.check("fs", "read_file", "main", "https://evil.com/x");
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("https://evil.com"), std::string::npos) << refused.error();
}

TEST(Grants, ScopesHandedToTheCall) {
  const PermissionGate gate = release_gate();
  auto patterns = http_url_patterns({});
  ASSERT_TRUE(patterns.has_value());
  ASSERT_EQ(patterns->size(), 11u);

  for (const char* op : {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"}) {
    SCOPED_TRACE(op);
    auto scopes = gate.check("http", op, "floater", kAppPage);
    ASSERT_TRUE(scopes.has_value());
    ASSERT_EQ(scopes->allow.size(), 11u);
    for (std::size_t i = 0; i < patterns->size(); ++i)
      EXPECT_EQ(scopes->allow[i], (nlohmann::json{{"url", (*patterns)[i]}}));
    EXPECT_TRUE(scopes->deny.empty());
  }

  auto open_url = gate.check("opener", "open_url", "main", kAppPage);
  ASSERT_TRUE(open_url.has_value());
  EXPECT_EQ(open_url->allow.size(), 5u);
  EXPECT_TRUE(opener_allowed(*open_url, "ms-settings:privacy-microphone"));
  auto reveal = gate.check("opener", "reveal_item_in_dir", "main", kAppPage);
  ASSERT_TRUE(reveal.has_value());
  EXPECT_EQ(reveal->allow.size(), 4u);
  EXPECT_FALSE(opener_allowed(*reveal, "ms-settings:privacy-microphone"));

  auto fs = gate.check("fs", "stat", "floater", kAppPage);
  ASSERT_TRUE(fs.has_value());
  EXPECT_EQ(fs->allow,
            (std::vector<nlohmann::json>{"$HOME/**", "$DESKTOP/**", "$DOCUMENT/**", "$DOWNLOAD/**", "$AUDIO/**"}));

  auto window = gate.check("window", "show", "floater", kAppPage);
  ASSERT_TRUE(window.has_value());
  EXPECT_TRUE(window->allow.empty());
  EXPECT_TRUE(window->deny.empty());
}

TEST(Grants, HostSettingsMustBePlainHostNames) {
  for (const char* bad : {"", "evil.com/x", "*.evil.com", "user@evil.com", "evil.com:443", "Evil.com", "a..b",
                          ".evil.com", "evil.com."}) {
    SCOPED_TRACE(bad);
    HttpHostSettings hosts;
    hosts.api_host = bad;
    auto table = build_permission_table(hosts);
    ASSERT_FALSE(table.has_value());
    EXPECT_NE(table.error().find("api_host"), std::string::npos) << table.error();
  }
}

}  // namespace
}  // namespace tn::config
