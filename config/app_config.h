// The application's built-in description: identity, windows, page source, service settings and the
// default window icon. Assembled once per process before the event loop starts; read-only after.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tn::config {

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  bool operator==(const SemanticVersion&) const = default;
};

// Throws std::invalid_argument when `text` is not MAJOR.MINOR.PATCH.
SemanticVersion parse_semantic_version(const std::string& text);

struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url;  // page inside the embedded files, may carry a #fragment
  std::string title;
  int width = 800;
  int height = 600;
  bool center = false;
  bool resizable = true;
  bool transparent = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool accept_first_mouse = false;
  bool shadow = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
};

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

struct AppConfig {
  std::string product_name;
  std::string version;
  SemanticVersion semantic_version;
  std::string identifier;
  std::string package_name;
  std::string authors;
  std::string description;
  std::vector<WindowConfig> windows;
  std::string dev_url;  // development builds only
  std::vector<std::string> bundle_icons;
  nlohmann::json plugins;  // service settings by key: "deep-link", "updater"
  WindowIcon default_window_icon;

  const WindowConfig* window(const std::string& label) const;
  std::vector<std::string> deep_link_schemes() const;
};

// Settings a deployment may change without touching code (environment variables, read at assembly).
struct ConfigSettings {
  std::string update_host = "updates.tavronotes.app";  // TN_UPDATE_HOST
  std::string update_pubkey;                           // TN_UPDATE_PUBKEY; built-in value is empty
  static ConfigSettings from_environment();
};

AppConfig assemble_app_config(const ConfigSettings& settings = ConfigSettings::from_environment());

// The 32x32 RGBA default window icon (4,096 bytes).
WindowIcon make_default_window_icon();

}  // namespace tn::config
