/*
 * Builds the application's fixed configuration: product details, two windows, bundle icons, plugin
 * settings and a window icon drawn in code. assemble_app_config fills every field, takes the
 * update host and public key from ConfigSettings, and parses its own version string through
 * parse_semantic_version. ConfigSettings::from_environment supplies the update settings from
 * environment variables. AppConfig's lookups read the windows and plugins JSON it leaves behind.
 */
#include "config/app_config.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace tn::config {

// Accepts exactly three dot-separated decimal parts with nothing before or after. A part may not
// have a leading zero unless it is a single 0. "1.0.2" gives 1, 0 and 2, while "01.0.2", "1.0" and
// "1.0.2-rc" throw invalid_argument.
SemanticVersion parse_semantic_version(const std::string& text) {
  SemanticVersion v;
  unsigned* parts[] = {&v.major, &v.minor, &v.patch};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') {
      throw std::invalid_argument("invalid semantic version: " + text);
    }
    if (text[pos] == '0' && pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '9') {
      throw std::invalid_argument("invalid semantic version (leading zero): " + text);
    }
    unsigned long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + static_cast<unsigned long>(text[pos] - '0');
      // The check runs after each digit, so a part is rejected as soon as it passes 4294967295.
      if (value > 0xFFFFFFFFul) throw std::invalid_argument("invalid semantic version: " + text);
      ++pos;
    }
    *parts[i] = static_cast<unsigned>(value);
    if (i < 2) {
      if (pos >= text.size() || text[pos] != '.') throw std::invalid_argument("invalid semantic version: " + text);
      ++pos;
    }
  }
  if (pos != text.size()) throw std::invalid_argument("invalid semantic version: " + text);
  return v;
}

// Linear search that returns the first window whose label matches, or nullptr. The pointer is into
// windows and is valid only while that vector is unchanged.
const WindowConfig* AppConfig::window(const std::string& label) const {
  for (const auto& w : windows) {
    if (w.label == label) return &w;
  }
  return nullptr;
}

// Returns an empty list when there is no deep-link plugin; otherwise it reads desktop.schemes as
// strings.
std::vector<std::string> AppConfig::deep_link_schemes() const {
  std::vector<std::string> out;
  if (plugins.contains("deep-link")) {
    for (const auto& s : plugins["deep-link"]["desktop"]["schemes"]) out.push_back(s.get<std::string>());
  }
  return out;
}

// An empty TN_UPDATE_HOST is ignored and the default host kept, but TN_UPDATE_PUBKEY is taken even
// when empty.
ConfigSettings ConfigSettings::from_environment() {
  ConfigSettings s;
  if (const char* host = std::getenv("TN_UPDATE_HOST"); host != nullptr && *host != '\0') s.update_host = host;
  if (const char* key = std::getenv("TN_UPDATE_PUBKEY"); key != nullptr) s.update_pubkey = key;
  return s;
}

WindowIcon make_default_window_icon() {
  // A rounded square in the brand's blue with a white microphone-like dot: drawn, not loaded.
  WindowIcon icon{32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 0)};
  // Pixels are measured from the centre. Those beyond 15.5 on either axis, or more than 5 from the
  // inner 20x20 square, stay fully transparent, which rounds the corners. Pixel (0,0) has cx = cy
  // = 15.5 and stays clear. The dot is a circle of radius 5 centred at (16,14), plus a stem 3 px
  // wide over rows 19 to 24.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const double cx = std::fabs(x + 0.5 - 16.0), cy = std::fabs(y + 0.5 - 16.0);
      const double corner = std::hypot(std::max(cx - 10.0, 0.0), std::max(cy - 10.0, 0.0));
      auto* p = &icon.rgba[static_cast<std::size_t>((y * 32 + x) * 4)];
      if (corner > 5.0 || cx > 15.0 || cy > 15.0) continue;
      const bool dot = std::hypot(x + 0.5 - 16.0, y + 0.5 - 14.0) < 5.0 || (cx < 1.5 && y >= 19 && y <= 24);
      p[0] = dot ? 255 : 37;
      p[1] = dot ? 255 : 99;
      p[2] = dot ? 255 : 235;
      p[3] = 255;
    }
  }
  return icon;
}

AppConfig assemble_app_config(const ConfigSettings& settings) {
  AppConfig c;
  c.product_name = "TavroNotes";
  c.version = "1.0.2";
  c.identifier = "com.kelmora.zorvane-desktop";

  // The main window loads index.html at 1000x700.
  WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = "TavroNotes";
  main.width = 1000;
  main.height = 700;
  c.windows.push_back(main);

  // The floater is a 220x72 window, centred and hidden at start, with no frame, resizing or
  // shadow. It is transparent, stays on top, stays off the taskbar and loads the floater route
  // through the URL hash.
  WindowConfig floater;
  floater.label = "floater";
  floater.url = "index.html#/floater";
  floater.title = "TavroNotes";
  floater.width = 220;
  floater.height = 72;
  floater.center = true;
  floater.resizable = false;
  floater.transparent = true;
  floater.visible = false;
  floater.decorations = false;
  floater.always_on_top = true;
  floater.skip_taskbar = true;
  floater.accept_first_mouse = true;
  floater.shadow = false;
  c.windows.push_back(floater);

  c.dev_url = "http://127.0.0.1:1420/";
  c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                    "icons/icon.ico"};
  c.plugins = nlohmann::json::object();
  c.plugins["deep-link"] = {{"desktop", {{"schemes", {"tavronotes", "zorvaneapp"}}}}};
  // The endpoint joins the configured host with a path whose doubled-brace placeholders stay in
  // the string as written.
  c.plugins["updater"] = {
      {"endpoints", {"https://" + settings.update_host + "/updates/{{target}}/{{arch}}/{{current_version}}"}},
      {"pubkey", settings.update_pubkey}};
  // The version is parsed from the string set above, so a malformed literal throws here.
  c.semantic_version = parse_semantic_version(c.version);
  c.package_name = "zorvane-desktop";
  c.authors = "Kelmora";
  c.description = "Desktop meeting recorder with live transcripts, summaries and action items";
  c.default_window_icon = make_default_window_icon();
  return c;
}

}  // namespace tn::config
