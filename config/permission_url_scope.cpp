/*
 * Checks URLs against scopes in two ways. For HTTP-style checks, a URL is parsed into lower-cased
 * scheme, host, optional non-default port and path. Each pattern is parsed into the same parts and
 * compared part by part, with the path glob-matched. For the opener, the whole URL text is
 * glob-matched after only its scheme is lower-cased. In both, deny patterns are tried before allow
 * patterns, and a URL matching neither is refused.
 */
#include "config/permission_url_scope.h"

#include <algorithm>

#include "config/permission_glob.h"

namespace tn::config {

namespace {

// Lower-cases ASCII letters only; other bytes pass unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool has_space_or_control(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Counts the space, the C0 controls and DEL; bytes from 0x80 up pass.
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

// Length of a URL scheme at the start of `s` (letters, digits, '+', '-', '.'; first a letter); 0 if none.
std::size_t scheme_length(std::string_view s) {
  if (s.empty() || !is_alpha(s[0])) return 0;
  std::size_t i = 1;
  while (i < s.size() && (is_alpha(s[i]) || is_digit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
  return (i < s.size() && s[i] == ':') ? i : 0;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return std::nullopt;
}

// DNS names and dotted IPv4 literals: lower-case letters, digits, '-', '_' and '.', no empty label.
bool is_plain_host(std::string_view host) {
  // Accepts '_' besides letters, digits and '-'. Callers lower-case first, since upper case is
  // refused here.
  if (host.empty()) return false;
  std::size_t label_len = 0;
  for (char c : host) {
    if (c == '.') {
      if (label_len == 0) return false;
      label_len = 0;
    } else if ((c >= 'a' && c <= 'z') || is_digit(c) || c == '-' || c == '_') {
      ++label_len;
    } else {
      return false;
    }
  }
  return label_len > 0;
}

// Values of a scope are "pattern" or {"url": "pattern"}; anything else is ignored.
std::optional<std::string> url_pattern_of(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object()) {
    auto it = value.find("url");
    if (it != value.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

struct UrlPattern {
  std::string scheme;
  std::string host;  // exact host, or the domain when `any_subdomain`
  bool any_subdomain = false;
  bool any_port = false;
  std::optional<std::uint16_t> port;
  std::string path_glob;
};

std::optional<UrlPattern> parse_pattern(std::string_view pattern) {
  const std::size_t sep = pattern.find("://");
  // Patterns without "://", such as "mailto:*", fail to parse and so never match in the URL
  // checks.
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  UrlPattern p;
  p.scheme = to_lower(pattern.substr(0, sep));
  std::string_view rest = pattern.substr(sep + 3);
  const std::size_t slash = rest.find('/');
  // The authority must be followed by '/', so every path glob starts with '/'.
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view authority = rest.substr(0, slash);
  p.path_glob = std::string(rest.substr(slash));
  const std::size_t colon = authority.find(':');
  std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    // A '*' port admits any port, while no port at all admits only a URL with no port or the
    // default one.
    if (port == "*") {
      p.any_port = true;
    } else {
      if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), is_digit)) return std::nullopt;
      const unsigned long value = std::stoul(std::string(port));
      if (value == 0 || value > 65535) return std::nullopt;
      p.port = static_cast<std::uint16_t>(value);
      if (p.port == default_port(p.scheme)) p.port.reset();
    }
  }
  // "*." must be followed by at least one character, and the domain left after it must still be a
  // plain host.
  if (host.size() > 2 && host.substr(0, 2) == "*.") {
    p.any_subdomain = true;
    host.remove_prefix(2);
  }
  p.host = to_lower(host);
  if (!is_plain_host(p.host)) return std::nullopt;
  return p;
}

bool host_matches(const UrlPattern& p, const std::string& host) {
  // For the domain "amazonaws.com", "s3.amazonaws.com" matches because the character before the
  // domain is '.'. Neither "amazonaws.com" itself nor "xamazonaws.com" matches.
  if (!p.any_subdomain) return host == p.host;
  // Any host under the domain: at least one whole label before ".<domain>".
  return host.size() > p.host.size() + 1 && host.ends_with(p.host) && host[host.size() - p.host.size() - 1] == '.';
}

bool matches(const UrlPattern& p, const ParsedUrl& url) {
  if (p.scheme != url.scheme || !host_matches(p, url.host)) return false;
  if (!p.any_port && p.port != url.port) return false;
  return glob_match(p.path_glob, url.path, GlobMode::kFlat);
}

std::string refused(std::string_view url, std::string_view why) {
  return "URL \"" + std::string(url) + "\" refused: " + std::string(why);
}

}  // namespace

tn::Expected<ParsedUrl> parse_url(std::string_view url) {
  if (has_space_or_control(url)) return tn::unexpected(std::string("white space or control characters"));
  if (url.find('\\') != std::string_view::npos) return tn::unexpected(std::string("backslash in the URL"));
  const std::size_t scheme_len = scheme_length(url);
  if (scheme_len == 0 || url.substr(scheme_len, 3) != "://") {
    return tn::unexpected(std::string("not an absolute URL of the form scheme://host/path"));
  }
  ParsedUrl out;
  out.scheme = to_lower(url.substr(0, scheme_len));
  std::string_view rest = url.substr(scheme_len + 3);
  const std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view tail = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);

  // User information up to the '@' is discarded before the host is read, and two '@' are refused
  // outright.
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    if (authority.substr(0, at).find('@') != std::string_view::npos) {
      return tn::unexpected(std::string("more than one '@' in the address"));
    }
    authority.remove_prefix(at + 1);
  }
  if (!authority.empty() && authority.front() == '[') {
    return tn::unexpected(std::string("IPv6 hosts are not in any scope"));
  }
  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    // At most five digits keeps stoul far from overflow, and the range check then limits the port
    // to 1 through 65535.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), is_digit)) {
      return tn::unexpected(std::string("invalid port"));
    }
    const unsigned long value = std::stoul(std::string(port));
    if (value == 0 || value > 65535) return tn::unexpected(std::string("invalid port"));
    out.port = static_cast<std::uint16_t>(value);
    if (out.port == default_port(out.scheme)) out.port.reset();
  }
  out.host = to_lower(host);
  if (!is_plain_host(out.host)) return tn::unexpected(std::string("missing or unusual host name"));

  const std::size_t path_end = tail.find_first_of("?#");
  out.path = std::string(tail.substr(0, path_end));
  if (out.path.empty()) out.path = "/";
  return out;
}

bool url_matches_pattern(const ParsedUrl& url, std::string_view pattern) {
  const auto p = parse_pattern(pattern);
  return p && matches(*p, url);
}

tn::Status check_url(const ScopeValues& scopes, std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed) return tn::unexpected(refused(url, parsed.error()));
  // Values of other shapes, and patterns that do not parse, are skipped. A deny match refuses even
  // when an allow pattern also matches.
  for (const auto& value : scopes.deny) {
    if (auto pattern = url_pattern_of(value); pattern && url_matches_pattern(*parsed, *pattern)) {
      return tn::unexpected(refused(url, "it matches a denied pattern"));
    }
  }
  for (const auto& value : scopes.allow) {
    if (auto pattern = url_pattern_of(value); pattern && url_matches_pattern(*parsed, *pattern)) return {};
  }
  return tn::unexpected(refused(url, "it is outside the allowed scope"));
}

bool url_allowed(const ScopeValues& scopes, std::string_view url) { return check_url(scopes, url).has_value(); }

tn::Status check_opener_url(const ScopeValues& scopes, std::string_view url) {
  if (has_space_or_control(url)) return tn::unexpected(refused(url, "white space or control characters"));
  const std::size_t scheme_len = scheme_length(url);
  if (scheme_len == 0) return tn::unexpected(refused(url, "no URL scheme"));
  // Only the scheme is lower-cased and the rest is compared as written, so "MAILTO:a@b" matches
  // "mailto:*".
  const std::string normalised = to_lower(url.substr(0, scheme_len)) + std::string(url.substr(scheme_len));
  auto matches_any = [&](const std::vector<nlohmann::json>& values) {
    return std::any_of(values.begin(), values.end(), [&](const nlohmann::json& value) {
      auto pattern = url_pattern_of(value);
      return pattern && glob_match(*pattern, normalised, GlobMode::kFlat);
    });
  };
  if (matches_any(scopes.deny)) return tn::unexpected(refused(url, "it matches a denied pattern"));
  if (matches_any(scopes.allow)) return {};
  return tn::unexpected(refused(url, "its scheme may not be opened"));
}

bool opener_allowed(const ScopeValues& scopes, std::string_view url) {
  return check_opener_url(scopes, url).has_value();
}

}  // namespace tn::config
