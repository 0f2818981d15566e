/*
 * Reduces a URI to scheme, host and optional port, and compares that string whole with the app
 * origin.
 */
#include "shell/gtk/page_origin.h"

#include <glib.h>

namespace tn::shell {

std::string page_origin_of(const std::string& uri) {
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return {};
  std::string origin =
      std::string(g_uri_get_scheme(parsed)) + "://" + (g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "");
  if (g_uri_get_port(parsed) > 0) origin += ":" + std::to_string(g_uri_get_port(parsed));
  g_uri_unref(parsed);
  return origin;
}

bool is_app_page_origin(const std::string& origin) { return origin == kAppOrigin; }

}  // namespace tn::shell
