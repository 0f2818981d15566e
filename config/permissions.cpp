#include "config/permissions.h"

#include <algorithm>

#include "config/permission_glob.h"

namespace tn::config {

namespace {

// Folds only ASCII 'A'–'Z', independent of locale, so every other byte passes through unchanged.
std::string to_lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

std::string describe(std::string_view service, std::string_view operation, std::string_view window_label) {
  return "operation \"" + std::string(operation) + "\" of service \"" + std::string(service) + "\" for window \"" +
         std::string(window_label) + "\"";
}

void append(std::vector<nlohmann::json>& to, const std::vector<nlohmann::json>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

std::vector<std::string> app_page_origins(bool development_build) {
  if (development_build) return {kAppPagesOrigin, kDevServerOrigin};
  return {kAppPagesOrigin};
}

std::string origin_of(std::string_view page_url) {
  const std::size_t sep = page_url.find("://");
  if (sep == std::string_view::npos || sep == 0) return {};
  const std::size_t end = page_url.find_first_of("/?#", sep + 3);
  const std::string_view origin = page_url.substr(0, end);
  if (origin.size() == sep + 3) return {};
  return to_lower(origin);
}

// The configured origins are normalised the same way as callers' pages, so an entry given with a
// path still matches. An entry without "://" becomes "" and can never match.
PermissionGate::PermissionGate(PermissionTable table, std::vector<std::string> app_origins) : table_(std::move(table)) {
  for (const auto& origin : app_origins) app_origins_.push_back(origin_of(origin));
}

// An empty origin is refused before the lookup, so a page without one is never an application
// page.
bool PermissionGate::is_app_page(std::string_view page) const {
  const std::string origin = origin_of(page);
  return !origin.empty() && std::find(app_origins_.begin(), app_origins_.end(), origin) != app_origins_.end();
}

tn::Expected<ScopeValues> PermissionGate::check(std::string_view service, std::string_view operation,
                                                std::string_view window_label, std::string_view page) const {
  // The missing-grant case is tested before the page, so an ungranted operation reports "not
  // granted" whatever page asked.
  const auto* entries = table_.entries(std::string(service), std::string(operation));
  if (!entries)
    return tn::unexpected("Permission denied: " + describe(service, operation, window_label) + ": not granted");
  if (!is_app_page(page)) {
    // Names the page by its origin when it has one, otherwise by the raw text passed in.
    return tn::unexpected("Permission denied: " + describe(service, operation, window_label) + ": the page at \"" +
                          (origin_of(page).empty() ? std::string(page) : origin_of(page)) +
                          "\" is not one of the application's own pages");
  }

  ScopeValues scopes;
  bool granted = false;
  // Scopes of all matching grants are concatenated, duplicates included. A grant naming a command
  // scope absent from the table still grants, just without values.
  for (const GrantEntry& entry : *entries) {
    const bool window_ok = std::any_of(entry.windows.begin(), entry.windows.end(), [&](const std::string& pattern) {
      return glob_match(pattern, window_label, GlobMode::kFlat);
    });
    // Every grant admits only the application's own pages, checked above.
    if (!window_ok || entry.origin != GrantOrigin::kAppPages) continue;
    granted = true;
    if (entry.command_scope) {
      auto it = table_.command_scopes.find(*entry.command_scope);
      if (it != table_.command_scopes.end()) {
        append(scopes.allow, it->second.allow);
        append(scopes.deny, it->second.deny);
      }
    }
  }
  if (!granted) {
    return tn::unexpected("Permission denied: " + describe(service, operation, window_label) +
                          ": not granted to this window");
  }
  // The global scope is added only once some grant has matched, so a refusal carries no scopes.
  if (auto it = table_.global_scopes.find(std::string(service)); it != table_.global_scopes.end()) {
    append(scopes.allow, it->second.allow);
    append(scopes.deny, it->second.deny);
  }
  return scopes;
}

}  // namespace tn::config
