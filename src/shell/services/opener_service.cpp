/*
 * Serves the "opener" IPC operations and installs a page script that routes link clicks to them.
 * open_url checks the URL against the caller's allow and deny scopes before handing it to
 * launch_external. reveal_item_in_dir normalises and checks the path, then asks the desktop file
 * manager over D-Bus to show it, falling back to opening the parent folder. on_ready adds the
 * link-click script to each window's page scripts, and that script posts to
 * plugin:opener|open_url.
 */
#include "shell/services/opener_service.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstring>

#include "config/permission_path_scope.h"
#include "config/permission_url_scope.h"
#include "shell/gtk/shell_impl.h"
#include "shell/gtk/web_process.h"
#include "shell/services/opener_launch.h"

namespace tn::shell {

namespace {

using nlohmann::json;

// How long the ShowItems call may wait before the parent-folder fallback runs.
constexpr int kFileManagerTimeoutMs = 5000;

Expected<std::string> text_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return unexpected(std::string("missing text argument `") + key + "`");
  return it->get<std::string>();
}

// Compares ASCII case-insensitively over the prefix's length only.
bool starts_with_ignoring_case(const std::string& text, const char* prefix) {
  return g_ascii_strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Returns an empty string when GLib cannot make a file URI, for example from a relative path.
std::string file_uri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

struct RevealRequest {
  std::string path;
  std::shared_ptr<Responder> responder;
};

// The file manager could not be asked: open the folder that holds the item instead.
void open_parent_folder(const RevealRequest& r) {
  gchar* parent = g_path_get_dirname(r.path.c_str());
  auto opened = launch_external(file_uri(parent));
  g_free(parent);
  if (!opened) return r.responder->error("opener.reveal_item_in_dir: " + opened.error());
  r.responder->ok_json(nullptr);
}

// Takes ownership of the request. On the D-Bus path it is released to the callback, which wraps it
// in a unique_ptr again so it is freed on either outcome.
void reveal(std::unique_ptr<RevealRequest> request) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  // With no session bus, it skips the file manager and falls back at once.
  if (bus == nullptr) {
    g_clear_error(&error);
    return open_parent_folder(*request);
  }
  const std::string uri = file_uri(request->path);
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri.c_str());
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<RevealRequest> r(static_cast<RevealRequest*>(data));
        GError* call_error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &call_error);
        if (reply == nullptr) {
          g_clear_error(&call_error);
          return open_parent_folder(*r);
        }
        g_variant_unref(reply);
        r->responder->ok_json(nullptr);
      },
      request.release());
  g_object_unref(bus);
}

class OpenerService final : public Service {
 public:
  std::string name() const override { return "opener"; }

  void call(ShellContext&, ServiceCall call) override {
    if (call.operation == "open_url") return open_url(call);
    if (call.operation == "reveal_item_in_dir") return reveal_item(call);
    call.responder->error("unknown operation opener|" + call.operation);
  }

  // Every window's page gets the link-click script from its first load on.
  void on_ready(ShellContext& shell) override {
    auto& impl = static_cast<ShellImpl&>(shell);
    for (const auto& label : impl.window_labels()) {
      ShellWindow* w = impl.window(label);
      // Windows without a web view are skipped.
      if (w == nullptr || w->view == nullptr) continue;
      add_page_script(w->view, w->page_scripts, link_click_script());
    }
  }

 private:
  static void open_url(const ServiceCall& call) {
    auto url = text_arg(call.args, "url");
    if (!url) return call.responder->error("opener.open_url: " + url.error());
    // The call's allow and deny scopes decide the URL before anything is launched.
    const config::ScopeValues scopes{call.scopes.allow, call.scopes.deny};
    if (auto allowed = config::check_opener_url(scopes, *url); !allowed) {
      return call.responder->error("opener.open_url: " + allowed.error());
    }
    // Checked after the scopes, so a refused URL reports the scope error first.
    if (starts_with_ignoring_case(*url, "ms-settings:")) {
      return call.responder->error(
          "opener.open_url: ms-settings: links open the Windows settings, which this system does not have");
    }
    auto opened = launch_external(*url);
    if (!opened) return call.responder->error("opener.open_url: " + opened.error());
    call.responder->ok_json(nullptr);
  }

  static void reveal_item(const ServiceCall& call) {
    auto text = text_arg(call.args, "path");
    if (!text) return call.responder->error("opener.reveal_item_in_dir: " + text.error());
    // kKeep leaves a symlink as the final component, and lstat then checks the link itself rather
    // than its target.
    auto path = config::normalize_path(*text, config::FinalLink::kKeep);
    if (!path) return call.responder->error("opener.reveal_item_in_dir: " + path.error());
    struct stat st {};
    if (::lstat(path->c_str(), &st) != 0) {
      return call.responder->error("opener.reveal_item_in_dir: " + *text + " does not exist");
    }
    reveal(std::make_unique<RevealRequest>(RevealRequest{*path, call.responder}));
  }
};

}  // namespace

// The script marks the window with __tnLinkClicks so a second injection does nothing. It acts on
// left clicks without Meta or Alt on an a element with an href, and resolves the href against the
// base URI. It handles only http, https, mailto or tel links that have target=_blank or are
// clicked with Ctrl or Shift. Those clicks are cancelled in the page and posted as open_url, and
// any response without the x-tn-ipc: ok header is logged as a warning.
const std::string& link_click_script() {
  static const std::string script = R"JS((function () {
  if (window.__tnLinkClicks) return;
  window.__tnLinkClicks = true;
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = e.composedPath ? e.composedPath() : [];
    var a = null;
    for (var i = 0; i < path.length; i++) {
      var n = path[i];
      if (n && n.localName === "a" && n.getAttribute && (n.getAttribute("href") || n.getAttribute("xlink:href"))) { a = n; break; }
    }
    if (!a) return;
    var url;
    try { url = new URL(a.getAttribute("href") || a.getAttribute("xlink:href"), document.baseURI).href; } catch (_) { return; }
    if (!/^(https?|mailto|tel):/i.test(url)) return;
    var blank = (a.getAttribute("target") || "").toLowerCase() === "_blank";
    if (!blank && !e.ctrlKey && !e.shiftKey) return;
    e.preventDefault();
    fetch("app://localhost/ipc/" + encodeURIComponent("plugin:opener|open_url"), {
      method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ url: url })
    }).then(function (r) {
      if (r.headers.get("x-tn-ipc") !== "ok") return r.text().then(function (t) { console.warn("[opener] could not open a link:", t); });
    }, function (err) { console.warn("[opener] could not open a link:", String(err)); });
  }, false);
})();)JS";
  return script;
}

std::unique_ptr<Service> make_opener_service() { return std::make_unique<OpenerService>(); }

}  // namespace tn::shell
