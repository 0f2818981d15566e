// The permission gate: every service call from a page passes `check` before it runs, and the
// scoped operations test their URL and path arguments against the scopes `check` hands back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "config/permission_path_scope.h"
#include "config/permission_table.h"
#include "config/permission_url_scope.h"

namespace tn::config {

// Origins whose pages are the application's own: the embedded pages, plus the development server
// in development builds.
inline constexpr const char* kAppPagesOrigin = "app://localhost";
inline constexpr const char* kDevServerOrigin = "http://127.0.0.1:1420";
std::vector<std::string> app_page_origins(bool development_build);

// "scheme://host[:port]" of a page address, lower-cased; empty when it has none (about:blank).
std::string origin_of(std::string_view page_url);

class PermissionGate {
 public:
  PermissionGate(PermissionTable table, std::vector<std::string> app_origins);

  // `page` is the calling page's origin or its full address. Granted: the allow and deny values of
  // the command scopes of the matching grants plus the service's global scope (both may be empty).
  // Refused: an error naming the service, the operation and the window.
  tn::Expected<ScopeValues> check(std::string_view service, std::string_view operation, std::string_view window_label,
                                  std::string_view page) const;

  const PermissionTable& table() const { return table_; }

 private:
  bool is_app_page(std::string_view page) const;

  PermissionTable table_;
  std::vector<std::string> app_origins_;
};

}  // namespace tn::config
