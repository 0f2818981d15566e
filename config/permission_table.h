// The permission grants as data: which window may call which service operation, and the scopes
// (allowed URLs and paths) that the scoped operations receive.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/expected.h"

namespace tn::config {

inline constexpr const char* kMainWindow = "main";
inline constexpr const char* kFloaterWindow = "floater";

// Allowed and denied values of a scope. A value is a text ("$HOME/**") or an object with one text
// field ({"url": "https://api.example.com/*"}). Same shape as the shell's per-call scopes.
struct ScopeValues {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// Which pages a grant admits. Every grant here admits only the application's own pages.
enum class GrantOrigin { kAppPages };

struct GrantEntry {
  std::vector<std::string> windows;  // glob patterns over window labels
  GrantOrigin origin = GrantOrigin::kAppPages;
  std::optional<std::uint32_t> command_scope;  // key into PermissionTable::command_scopes
};

using ServiceOperation = std::pair<std::string, std::string>;  // {service, operation}

struct PermissionTable {
  std::map<ServiceOperation, std::vector<GrantEntry>> grants;
  std::map<std::uint32_t, ScopeValues> command_scopes;
  std::map<std::string, ScopeValues> global_scopes;  // by service, applied to each of its operations

  const std::vector<GrantEntry>* entries(const std::string& service, const std::string& operation) const;
};

// The hosts behind the HTTP fetch patterns; they follow the service's deployment. Each is a plain
// host name; the wildcard domains are matched as "any host under" the domain.
struct HttpHostSettings {
  std::string service_host = "tavronotes.app";          // the service's main host and web site
  std::string api_host = "api.tavronotes.app";          // the service's API host
  std::string dev_host = "dev.tavronotes.app";          // the service's development host
  std::string object_storage_domain = "amazonaws.com";  // cloud object storage
  std::string tunnel_domain = "ngrok-free.app";         // public tunnelling service, two domains
  std::string tunnel_alt_domain = "ngrok.io";
  std::string sharepoint_domain = "sharepoint.com";
  std::string onedrive_short_domain = "1drv.com";             // OneDrive content, short domain
  std::string onedrive_content_domain = "livefilestore.com";  // OneDrive personal content
};

// The 11 URL patterns the HTTP fetch may reach, in the form scheme://host[:port]/path.
// Fails when a host setting is not a plain host name.
tn::Expected<std::vector<std::string>> http_url_patterns(const HttpHostSettings& hosts);

// The whole table. Fails only when a host setting is not a plain host name.
tn::Expected<PermissionTable> build_permission_table(const HttpHostSettings& hosts = {});

}  // namespace tn::config
