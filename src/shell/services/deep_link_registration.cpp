/*
 * Registers the program as the handler of its URL schemes. It writes a hidden desktop entry into
 * the user data folder's applications directory; the entry runs this binary with %u and lists one
 * x-scheme-handler type per scheme. GIO then makes that entry the default for each type. The file
 * is rewritten only when its text differs, using a temporary file and a rename. A scheme that
 * cannot be set does not stop the others, and every failure is joined into one message.
 */
#include "shell/services/deep_link_registration.h"

#include <fstream>
#include <sstream>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace tn::shell {

namespace {

// Quotes an argument for a desktop entry's Exec key.
std::string exec_quoted(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string scheme_handler_entry(const SchemeRegistration& r) {
  std::ostringstream out;
  out << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Name=" << r.product_name << "\n"
      << "Exec=" << exec_quoted(r.executable.string()) << " %u\n"
      << "Terminal=false\n"
      << "NoDisplay=true\n"
      << "MimeType=";
  // Each type ends with ';'. Example: schemes {"a","b"} give
  // MimeType=x-scheme-handler/a;x-scheme-handler/b;
  for (const auto& scheme : r.schemes) out << "x-scheme-handler/" << scheme << ";";
  out << "\n";
  return out.str();
}

Status register_scheme_handler(const SchemeRegistration& r) {
  namespace fs = std::filesystem;
  // g_get_user_data_dir gives XDG_DATA_HOME, or ~/.local/share when that is unset.
  const fs::path folder = fs::path(g_get_user_data_dir()) / "applications";
  const fs::path file = folder / (r.identifier + ".desktop");
  const std::string text = scheme_handler_entry(r);

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return unexpected("cannot create " + folder.string() + ": " + ec.message());
  // A missing file reads as empty text, which never equals the generated entry, so the first run
  // always writes it.
  std::ifstream existing(file, std::ios::binary);
  const std::string current((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
  if (current != text) {
    const fs::path temp = folder / (r.identifier + ".desktop.tmp");
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.good()) return unexpected("cannot write " + temp.string());
    }
    fs::rename(temp, file, ec);
    if (ec) return unexpected("cannot write " + file.string() + ": " + ec.message());
  }

  // The entry is loaded back from disk, and the defaults below are set on it; GIO returns null for
  // a file it does not accept.
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
  if (info == nullptr) return unexpected("the desktop entry " + file.string() + " is not valid");
  std::string failures;
  for (const auto& scheme : r.schemes) {
    const std::string type = "x-scheme-handler/" + scheme;
    GError* error = nullptr;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info), type.c_str(), &error)) {
      // Example: two failures give "x-scheme-handler/a: msg; x-scheme-handler/b: msg".
      failures += (failures.empty() ? "" : "; ") + type + ": " + (error ? error->message : "failed");
      g_clear_error(&error);
    }
  }
  g_object_unref(info);
  if (!failures.empty()) return unexpected("cannot register the URL schemes: " + failures);
  return {};
}

}  // namespace tn::shell
