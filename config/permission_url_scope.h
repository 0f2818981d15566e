// URL scopes: which addresses the HTTP fetch may reach and which URLs the opener may open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "config/permission_table.h"

namespace tn::config {

// An http(s)-style absolute URL split strictly. Text that different URL parsers could read
// differently (white space, control characters, backslashes, several '@', percent signs or other
// unusual characters in the host, a bad port) is refused rather than guessed at.
struct ParsedUrl {
  std::string scheme;                 // lower case
  std::string host;                   // lower case, without user part and port
  std::optional<std::uint16_t> port;  // absent when not given or equal to the scheme's default
  std::string path;                   // "/" at least; query and fragment are not part of it
};

tn::Expected<ParsedUrl> parse_url(std::string_view url);

// Pattern form: scheme "://" host [":" port] "/" path. A host beginning with "*." matches any host
// under that domain (not the domain itself), a port of "*" any port (or none), and "*" in the
// path any path. Without a port the URL must use the scheme's default port.
bool url_matches_pattern(const ParsedUrl& url, std::string_view pattern);

// Allowed when the URL matches an allowed pattern and no denied one. An empty allow list or an
// unparsable URL is refused. The error names the URL and why it was refused.
tn::Status check_url(const ScopeValues& scopes, std::string_view url);
bool url_allowed(const ScopeValues& scopes, std::string_view url);

// Opener patterns are whole-URL globs such as "mailto:*" or "https://*"; the scheme is compared
// without regard to case. URLs with white space or control characters are refused.
tn::Status check_opener_url(const ScopeValues& scopes, std::string_view url);
bool opener_allowed(const ScopeValues& scopes, std::string_view url);

}  // namespace tn::config
