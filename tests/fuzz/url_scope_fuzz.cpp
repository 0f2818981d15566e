// libFuzzer entry for the URL scopes. The input is a URL; it is checked against the HTTP fetch
// scope and the opener scope of the built-in permission table.
//
// An accepted fetch URL is parsed again by libcurl's URL API (the parser of the client that then
// connects): its scheme, host and port must match one of the allowed patterns, as read by the
// small pattern reader below (independent of the production pattern code). An accepted opener URL
// must carry, as GLib reads it, one of the schemes the opener's patterns allow.
#include <curl/curl.h>
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/permissions.h"

namespace {

using tn::config::ScopeValues;

void require(bool ok, const char* what, const std::string& url) {
  if (ok) return;
  std::fprintf(stderr, "URL scope invariant broken: %s\n  URL: %s\n", what, url.c_str());
  std::abort();
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

// One fetch pattern, read as "scheme://host[:port]/path": host "*.d" is any host under d, port "*"
// any port, no port the scheme's default.
struct FetchPattern {
  std::string scheme;
  std::string host;
  bool any_subdomain = false;
  bool any_port = false;
  long port = -1;  // -1: the scheme's default
};

long default_port(const std::string& scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return -1;
}

std::optional<FetchPattern> read_pattern(const std::string& text) {
  const auto sep = text.find("://");
  if (sep == std::string::npos) return std::nullopt;
  FetchPattern p;
  p.scheme = lower(text.substr(0, sep));
  const auto slash = text.find('/', sep + 3);
  std::string authority = text.substr(sep + 3, slash == std::string::npos ? std::string::npos : slash - sep - 3);
  if (const auto colon = authority.find(':'); colon != std::string::npos) {
    const std::string port = authority.substr(colon + 1);
    if (port == "*") {
      p.any_port = true;
    } else {
      p.port = std::strtol(port.c_str(), nullptr, 10);
    }
    authority.resize(colon);
  }
  if (p.port < 0) p.port = default_port(p.scheme);
  if (authority.rfind("*.", 0) == 0) {
    p.any_subdomain = true;
    authority.erase(0, 2);
  }
  p.host = lower(authority);
  return p;
}

bool pattern_admits(const FetchPattern& p, const std::string& scheme, const std::string& host, long port) {
  if (scheme != p.scheme) return false;
  if (p.any_subdomain) {
    const std::string suffix = "." + p.host;
    if (host.size() <= suffix.size() || host.compare(host.size() - suffix.size(), suffix.size(), suffix) != 0) {
      return false;
    }
  } else if (host != p.host) {
    return false;
  }
  return p.any_port || port == p.port;
}

std::string pattern_text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object() && value.contains("url") && value["url"].is_string()) return value["url"].get<std::string>();
  return {};
}

struct Scopes {
  ScopeValues fetch;
  ScopeValues opener;
  std::vector<FetchPattern> fetch_patterns;
  std::vector<std::string> opener_schemes;
};

const Scopes& scopes() {
  static const Scopes s = [] {
    Scopes out;
    auto table = tn::config::build_permission_table();
    if (!table) std::abort();
    tn::config::PermissionGate gate(std::move(*table), tn::config::app_page_origins(false));
    auto fetch = gate.check("http", "fetch", "main", "app://localhost/");
    auto opener = gate.check("opener", "open_url", "main", "app://localhost/");
    if (!fetch || !opener || fetch->allow.empty() || opener->allow.empty()) std::abort();
    out.fetch = *fetch;
    out.opener = *opener;
    for (const auto& value : out.fetch.allow) {
      auto p = read_pattern(pattern_text(value));
      if (!p) std::abort();
      out.fetch_patterns.push_back(*p);
    }
    for (const auto& value : out.opener.allow) {
      const std::string text = pattern_text(value);
      out.opener_schemes.push_back(lower(text.substr(0, text.find(':'))));
    }
    return out;
  }();
  return s;
}

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> curl_part(CURLU* u, CURLUPart part, unsigned flags) {
  char* value = nullptr;
  if (curl_url_get(u, part, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

void check_fetch(const std::string& url) {
  if (!tn::config::url_allowed(scopes().fetch, url)) return;

  // The flags libcurl itself uses for CURLOPT_URL.
  std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
  require(curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK,
          "an accepted URL that libcurl cannot parse", url);
  auto scheme = curl_part(u.get(), CURLUPART_SCHEME, 0);
  auto host = curl_part(u.get(), CURLUPART_HOST, CURLU_URLDECODE);
  auto port = curl_part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  require(scheme && host && port, "libcurl finds no scheme, host or port in an accepted URL", url);
  const std::string s = lower(*scheme);
  const std::string h = lower(*host);
  const long p = std::strtol(port->c_str(), nullptr, 10);
  bool admitted = false;
  for (const auto& pattern : scopes().fetch_patterns) admitted = admitted || pattern_admits(pattern, s, h, p);
  if (!admitted) std::fprintf(stderr, "libcurl reads scheme=%s host=%s port=%ld\n", s.c_str(), h.c_str(), p);
  require(admitted, "an accepted URL whose scheme, host and port match no allowed pattern", url);
}

void check_opener(const std::string& url) {
  if (!tn::config::opener_allowed(scopes().opener, url)) return;
  char* scheme = g_uri_parse_scheme(url.c_str());
  require(scheme != nullptr, "an accepted opener URL without a scheme", url);
  const std::string s = lower(scheme);
  g_free(scheme);
  bool admitted = false;
  for (const auto& allowed : scopes().opener_schemes) admitted = admitted || s == allowed;
  require(admitted, "an accepted opener URL with a scheme no pattern allows", url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  check_fetch(url);
  check_opener(url);
  return 0;
}
