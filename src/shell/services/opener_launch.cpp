/*
 * Opens a URI with an external program. When TN_OPENER_COMMAND is set and non-empty, it spawns
 * that program asynchronously with the URI as its one argument, searching PATH. Otherwise GIO
 * launches the default handler for the URI. Either failure becomes an error carrying GLib's
 * message.
 */
#include "shell/services/opener_launch.h"

#include <gio/gio.h>

#include <cstdlib>

namespace tn::shell {

tn::Status launch_external(const std::string& uri) {
  GError* error = nullptr;
  const char* command = std::getenv("TN_OPENER_COMMAND");
  if (command != nullptr && *command != '\0') {
    gchar* argv[] = {const_cast<gchar*>(command), const_cast<gchar*>(uri.c_str()), nullptr};
    if (g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) return {};
  } else if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    return {};
  }
  std::string why = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return tn::unexpected("could not open " + uri + ": " + why);
}

}  // namespace tn::shell
