/*
 * Builds the permission table from fixed rows. Each plain operation gets one grant naming its
 * windows and admitting only the application's pages. The HTTP fetch operations and one opener
 * grant also get numbered command scopes, while the opener and file-system services get global
 * scopes for all their operations. The host settings behind the HTTP patterns are checked first,
 * so a bad setting fails the whole build and no partial table is returned.
 */
#include "config/permission_table.h"

#include <initializer_list>

namespace tn::config {

namespace {

// kBoth grants to the main and floater windows, kMainOnly to the main window alone.
enum class Windows { kBoth, kMainOnly };

struct GrantRow {
  const char* service;
  Windows windows;
  std::initializer_list<const char*> operations;
};

// Operations without a command scope. Each row grants every listed operation of one service.
const std::initializer_list<GrantRow> kGrantRows = {
    {"app",
     Windows::kBoth,
     {"bundle_type", "default_window_icon", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "shell_version"}},
    {"deep-link", Windows::kBoth, {"get_current"}},
    {"dialog", Windows::kBoth, {"message", "open", "save"}},
    {"event", Windows::kBoth, {"emit", "emit_to", "listen", "unlisten"}},
    {"fs",
     Windows::kBoth,
     {"copy_file",
      "create",
      "exists",
      "fstat",
      "ftruncate",
      "lstat",
      "mkdir",
      "open",
      "read",
      "read_file",
      "read_text_file",
      "read_text_file_lines",
      "read_text_file_lines_next",
      "remove",
      "rename",
      "seek",
      "stat",
      "sync_dir",
      "truncate",
      "write",
      "write_file",
      "write_text_file"}},
    {"image", Windows::kBoth, {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     Windows::kBoth,
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"notification",
     Windows::kBoth,
     {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
      "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
      "register_listener", "remove_active", "request_permission", "show"}},
    {"opener", Windows::kBoth, {"open_url", "reveal_item_in_dir"}},
    {"path",
     Windows::kBoth,
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"process", Windows::kBoth, {"exit", "restart"}},
    {"resources", Windows::kBoth, {"close"}},
    {"store",
     Windows::kBoth,
     {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload", "reset", "save",
      "set", "values"}},
    {"tray",
     Windows::kBoth,
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     Windows::kBoth,
     {"create_webview_window", "get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     Windows::kBoth,
     {"activity_name",
      "available_monitors",
      "center",
      "close",
      "current_monitor",
      "cursor_position",
      "destroy",
      "get_all_windows",
      "hide",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "minimize",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "scene_identifier",
      "set_always_on_top",
      "set_focus",
      "set_position",
      "set_size",
      "show",
      "start_dragging",
      "theme",
      "title",
      "unminimize"}},
    {"credential-store", Windows::kBoth, {"get", "set", "delete"}},
    {"autostart", Windows::kMainOnly, {"disable", "enable", "is_enabled"}},
    {"updater", Windows::kMainOnly, {"check", "download", "download_and_install", "install"}},
};

// Each HTTP fetch operation carries its own command scope with the same URL patterns.
const std::initializer_list<const char*> kHttpOperations = {"fetch", "fetch_cancel", "fetch_cancel_body",
                                                            "fetch_read_body", "fetch_send"};

const std::initializer_list<const char*> kOpenerGlobalUrls = {"mailto:*", "tel:*", "http://*", "https://*"};
// Goes into a command scope attached to a second open_url grant, not into the opener's global
// scope.
const char* const kOpenerCommandUrl = "ms-settings:*";

// Each pattern admits everything below a user folder but not the folder itself. A folder unknown
// on the machine makes its pattern match nothing.
const std::initializer_list<const char*> kFileSystemGlobalPaths = {"$HOME/**", "$DESKTOP/**", "$DOCUMENT/**",
                                                                   "$DOWNLOAD/**", "$AUDIO/**"};

std::vector<std::string> window_labels(Windows windows) {
  if (windows == Windows::kMainOnly) return {kMainWindow};
  return {kMainWindow, kFloaterWindow};
}

bool is_host_label_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// A lower-case DNS name of non-empty labels, nothing else (no wildcard, port, path or user part).
tn::Status check_host_setting(const std::string& name, const std::string& host) {
  // For example, "api.tavronotes.app" passes, while "Api.x", "a..b", "x.com.", "*.x" and "x:443"
  // fail on upper case, empty labels, '*' and ':'. Names over 253 characters also fail.
  bool ok = !host.empty() && host.size() <= 253;
  std::size_t label_len = 0;
  for (char c : host) {
    if (c == '.') {
      // A dot closes a label and must follow at least one character. The check after the loop
      // catches a trailing dot.
      ok = ok && label_len > 0;
      label_len = 0;
    } else {
      ok = ok && is_host_label_char(c);
      ++label_len;
    }
  }
  ok = ok && label_len > 0;
  if (!ok)
    return tn::unexpected("HTTP host setting " + name + " is not a plain lower-case host name: \"" + host + "\"");
  return {};
}

// Wraps a pattern in the {"url": ...} object form that the URL checks read.
nlohmann::json url_value(const std::string& pattern) { return nlohmann::json{{"url", pattern}}; }

}  // namespace

const std::vector<GrantEntry>* PermissionTable::entries(const std::string& service,
                                                        const std::string& operation) const {
  // Returns null, not an empty list, when no grant exists for the pair.
  auto it = grants.find({service, operation});
  return it == grants.end() ? nullptr : &it->second;
}

tn::Expected<std::vector<std::string>> http_url_patterns(const HttpHostSettings& hosts) {
  const std::pair<const char*, const std::string*> settings[] = {
      {"service_host", &hosts.service_host},
      {"api_host", &hosts.api_host},
      {"dev_host", &hosts.dev_host},
      {"object_storage_domain", &hosts.object_storage_domain},
      {"tunnel_domain", &hosts.tunnel_domain},
      {"tunnel_alt_domain", &hosts.tunnel_alt_domain},
      {"sharepoint_domain", &hosts.sharepoint_domain},
      {"onedrive_short_domain", &hosts.onedrive_short_domain},
      {"onedrive_content_domain", &hosts.onedrive_content_domain},
  };
  // Every setting is checked before any pattern is built, and the first bad one in this order is
  // the error returned.
  for (const auto& [name, value] : settings) {
    if (auto ok = check_host_setting(name, *value); !ok) return tn::unexpected(ok.error());
  }
  // The first three hosts match exactly, and the two loopback patterns admit any port. Each "*."
  // domain admits any host with at least one label under it, but not the domain itself.
  return std::vector<std::string>{
      "https://" + hosts.dev_host + "/*",
      "https://" + hosts.api_host + "/*",
      "https://" + hosts.service_host + "/*",
      "http://localhost:*/*",
      "http://127.0.0.1:*/*",
      "https://*." + hosts.object_storage_domain + "/*",
      "https://*." + hosts.tunnel_domain + "/*",
      "https://*." + hosts.tunnel_alt_domain + "/*",
      "https://*." + hosts.sharepoint_domain + "/*",
      "https://*." + hosts.onedrive_short_domain + "/*",
      "https://*." + hosts.onedrive_content_domain + "/*",
  };
}

tn::Expected<PermissionTable> build_permission_table(const HttpHostSettings& hosts) {
  auto http_patterns = http_url_patterns(hosts);
  if (!http_patterns) return tn::unexpected(http_patterns.error());

  PermissionTable table;
  // Each listed operation gets one grant without a command scope. Grants are appended, so later
  // steps can add more entries to the same pair.
  for (const GrantRow& row : kGrantRows) {
    for (const char* operation : row.operations) {
      table.grants[{row.service, operation}].push_back(
          GrantEntry{window_labels(row.windows), GrantOrigin::kAppPages, {}});
    }
  }

  // Command scope ids start at 1 and rise by one per scope: the five fetch operations take 1 to 5,
  // and the open_url scope takes 6.
  std::uint32_t next_scope = 1;
  for (const char* operation : kHttpOperations) {
    ScopeValues scope;
    // Each fetch operation gets its own copy of the same allow list, with no deny values.
    for (const auto& pattern : *http_patterns) scope.allow.push_back(url_value(pattern));
    table.command_scopes[next_scope] = std::move(scope);
    table.grants[{"http", operation}].push_back(GrantEntry{window_labels(Windows::kBoth), {}, next_scope});
    ++next_scope;
  }

  // open_url has two equivalent grants; one of them brings the system-settings scheme.
  table.command_scopes[next_scope] = ScopeValues{{url_value(kOpenerCommandUrl)}, {}};
  // This adds a second entry beside the unscoped open_url grant made from the rows above.
  table.grants[{"opener", "open_url"}].push_back(GrantEntry{window_labels(Windows::kBoth), {}, next_scope});
  ++next_scope;

  ScopeValues opener_global;
  for (const char* url : kOpenerGlobalUrls) opener_global.allow.push_back(url_value(url));
  table.global_scopes["opener"] = std::move(opener_global);

  ScopeValues fs_global;
  // File-system values stay plain strings, a form the path checks compile, while opener values use
  // the URL object form.
  for (const char* path : kFileSystemGlobalPaths) fs_global.allow.emplace_back(path);
  table.global_scopes["fs"] = std::move(fs_global);

  return table;
}

}  // namespace tn::config
