#include <gtest/gtest.h>

#include <string>

#include "config/permissions.h"

namespace tn::config {
namespace {

ScopeValues fetch_scopes(const HttpHostSettings& hosts = {}) {
  auto table = build_permission_table(hosts);
  EXPECT_TRUE(table.has_value());
  PermissionGate gate(std::move(*table), app_page_origins(false));
  auto scopes = gate.check("http", "fetch", "main", "app://localhost/");
  EXPECT_TRUE(scopes.has_value());
  return *scopes;
}

struct UrlCase {
  const char* url;
  bool allowed;
};

TEST(UrlScope, FetchPatternsWithDefaultHosts) {
  const ScopeValues scopes = fetch_scopes();
  const UrlCase cases[] = {
      // Each of the 11 kinds.
      {"https://dev.tavronotes.app/api/health", true},
      {"https://api.tavronotes.app/v1/recordings?page=2#top", true},
      {"https://tavronotes.app/", true},
      {"https://tavronotes.app", true},
      {"http://localhost:5173/x", true},
      {"http://localhost/", true},
      {"http://127.0.0.1:54321/api/v1/recordings", true},
      {"http://127.0.0.1/", true},
      {"http://127.0.0.1:1/", true},
      {"http://127.0.0.1:65535/", true},
      {"https://bucket.s3.eu-west-1.amazonaws.com/key/file.wav?X-Amz-Signature=abc", true},
      {"https://abc-12.ngrok-free.app/socket", true},
      {"https://abc.ngrok.io/", true},
      {"https://contoso.sharepoint.com/sites/x/file.wav", true},
      {"https://public.bn.files.1drv.com/y", true},
      {"https://x.livefilestore.com/y", true},
      // Case and the default port do not change the address.
      {"HTTPS://API.TavroNotes.APP/x", true},
      {"https://api.tavronotes.app:443/x", true},
      {"http://localhost:80/", true},
      // A user part does not change the host.
      {"https://user:pw@api.tavronotes.app/x", true},
      // Outside hosts.
      {"https://evil.com/", false},
      {"https://tavronotes.app.evil.com/", false},
      {"https://eviltavronotes.app/", false},
      {"https://www.tavronotes.app/", false},
      {"https://amazonaws.com/", false},
      {"https://evilamazonaws.com/", false},
      {"https://x.amazonaws.com.evil.com/", false},
      {"https://evil.com/.amazonaws.com", false},
      {"https://evil.com?.amazonaws.com", false},
      {"https://evil.com#.amazonaws.com", false},
      {"https://sharepoint.com/", false},
      // Plain HTTP only to the loopback interface; no HTTPS there.
      {"http://api.tavronotes.app/", false},
      {"http://bucket.s3.amazonaws.com/", false},
      {"https://127.0.0.1/", false},
      {"https://localhost:8443/", false},
      // Other ports only where the pattern says any port.
      {"https://api.tavronotes.app:8443/", false},
      {"https://x.amazonaws.com:444/", false},
      // Names that only look like the loopback host.
      {"http://127.0.0.1.evil.com/", false},
      {"http://localhost.evil.com/", false},
      {"http://127.0.0.1:8080.evil.com/", false},
      {"http://127.1/", false},
      {"http://2130706433/", false},
      {"http://0x7f.0.0.1/", false},
      {"http://[::1]:8080/", false},
      {"http://127.0.0.2/", false},
      // A user part that looks like an allowed host.
      {"https://api.tavronotes.app@evil.com/", false},
      {"https://api.tavronotes.app:443@evil.com/", false},
      {"https://a@api.tavronotes.app@evil.com/", false},
      // Text that URL parsers read differently.
      {"https://api.tavronotes.app\\@evil.com/", false},
      {"https://evil.com\\.api.tavronotes.app/", false},
      {"https://evil.com\\@api.tavronotes.app/", false},
      {"https://evil.com#@api.tavronotes.app/", false},
      {"https://evil.com?@api.tavronotes.app/", false},
      {"https://evil.com/@api.tavronotes.app/", false},
      {" https://api.tavronotes.app/", false},
      {"https://api.tavronotes.app /x", false},
      {"https://api.tavronotes.app/\nx", false},
      {"https://%61pi.tavronotes.app/", false},
      {"https://tavronotes.app./", false},
      {"https://.tavronotes.app/", false},
      {"http://127.0.0.1:/", false},
      {"http://127.0.0.1:0/", false},
      {"http://127.0.0.1:65536/", false},
      {"http://127.0.0.1:-1/", false},
      // Other schemes and forms.
      {"ftp://127.0.0.1/", false},
      {"file:///etc/passwd", false},
      {"ws://127.0.0.1:8080/", false},
      {"api.tavronotes.app/x", false},
      {"//api.tavronotes.app/x", false},
      {"https:api.tavronotes.app/x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(url_allowed(scopes, c.url), c.allowed);
  }
}

TEST(UrlScope, StandInServiceOnAnyLoopbackPort) {
  const ScopeValues scopes = fetch_scopes();
  for (int port : {1024, 3000, 40123, 65000}) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_TRUE(url_allowed(scopes, base + "/api/v1/user")) << base;
    EXPECT_TRUE(url_allowed(scopes, base)) << base;
  }
}

TEST(UrlScope, HostsFollowTheSettings) {
  HttpHostSettings hosts;
  hosts.service_host = "example.org";
  hosts.api_host = "api.example.org";
  hosts.dev_host = "staging.example.org";
  hosts.object_storage_domain = "storage.example.net";
  const ScopeValues scopes = fetch_scopes(hosts);
  EXPECT_TRUE(url_allowed(scopes, "https://example.org/x"));
  EXPECT_TRUE(url_allowed(scopes, "https://api.example.org/x"));
  EXPECT_TRUE(url_allowed(scopes, "https://staging.example.org/x"));
  EXPECT_TRUE(url_allowed(scopes, "https://bucket.storage.example.net/x"));
  EXPECT_FALSE(url_allowed(scopes, "https://api.tavronotes.app/x"));
  EXPECT_FALSE(url_allowed(scopes, "https://bucket.s3.amazonaws.com/x"));
  EXPECT_TRUE(url_allowed(scopes, "http://127.0.0.1:9999/x"));
}

TEST(UrlScope, DenyWinsAndEmptyAllowRefuses) {
  ScopeValues scopes;
  EXPECT_FALSE(url_allowed(scopes, "https://api.tavronotes.app/"));

  scopes.allow = {nlohmann::json{{"url", "https://*.example.com/*"}}, "https://example.com/public/*"};
  scopes.deny = {nlohmann::json{{"url", "https://admin.example.com/*"}}};
  EXPECT_TRUE(url_allowed(scopes, "https://www.example.com/a"));
  EXPECT_TRUE(url_allowed(scopes, "https://example.com/public/a/b"));
  EXPECT_FALSE(url_allowed(scopes, "https://example.com/private"));
  EXPECT_FALSE(url_allowed(scopes, "https://admin.example.com/a"));
}

TEST(UrlScope, RefusalSaysWhy) {
  const ScopeValues scopes = fetch_scopes();
  auto outside = check_url(scopes, "https://evil.com/x");
  ASSERT_FALSE(outside.has_value());
  EXPECT_NE(outside.error().find("https://evil.com/x"), std::string::npos) << outside.error();
  EXPECT_NE(outside.error().find("outside the allowed scope"), std::string::npos) << outside.error();

  auto malformed = check_url(scopes, "https://api.tavronotes.app\\@evil.com/");
  ASSERT_FALSE(malformed.has_value());
  EXPECT_NE(malformed.error().find("backslash"), std::string::npos) << malformed.error();
}

TEST(UrlScope, ParsedParts) {
  auto url = parse_url("HTTP://User@LocalHost:8080/a/b?q=1#f");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->host, "localhost");
  EXPECT_EQ(url->port, 8080);
  EXPECT_EQ(url->path, "/a/b");

  auto defaults = parse_url("https://x.example.com:443");
  ASSERT_TRUE(defaults.has_value());
  EXPECT_FALSE(defaults->port.has_value());
  EXPECT_EQ(defaults->path, "/");
}

}  // namespace
}  // namespace tn::config
