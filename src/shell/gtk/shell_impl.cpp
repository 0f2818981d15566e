#include "shell/gtk/shell_impl.h"

#include <glib-unix.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "shell/assets/page_assets.h"
#include "shell/gtk/capture_latency.h"
#include "shell/gtk/ipc_responder.h"
#include "shell/gtk/media_permissions.h"
#include "shell/gtk/page_channel.h"
#include "shell/gtk/page_origin.h"
#include "shell/gtk/render_policy.h"
#include "shell/gtk/web_process.h"
#include "shell/gtk/window_parking.h"

namespace tn::shell {

namespace {

constexpr const char* kScheme = "app";
// The hidden windows' pages start this long after the first page's load event (once it has drawn
// its first screen), or after the cap.
constexpr guint kDeferredPageDelayMs = 1500;
// The cap that still loads the deferred pages if the first page never reaches
// WEBKIT_LOAD_FINISHED; load_deferred_pages acts only on whichever timer fires first.
constexpr guint kDeferredPageCapMs = 5000;

// Main-loop side of post_to_main: takes ownership of the boxed function, runs it once and deletes
// it on return; G_SOURCE_REMOVE makes the idle source one-shot.
gboolean run_posted(gpointer data) {
  std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(data));
  (*fn)();
  return G_SOURCE_REMOVE;
}

// Lower-cases ASCII only, so that header names from libsoup match the lower-case keys looked up
// later (e.g. "Content-Type" becomes "content-type").
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

// Hands http, https, mailto and tel links to the desktop's default handler; the prefix compare
// ignores case, so "HTTPS:" matches too. Any other scheme, and a failed launch, give false; the
// callers here ignore the result, so such links are dropped.
bool open_externally(const std::string& uri) {
  static const char* kSchemes[] = {"http:", "https:", "mailto:", "tel:"};
  for (const char* s : kSchemes) {
    if (g_ascii_strncasecmp(uri.c_str(), s, std::strlen(s)) == 0) {
      GError* error = nullptr;
      if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        std::fprintf(stderr, "[shell] could not open a link in the browser: %s\n", error ? error->message : "");
        g_clear_error(&error);
        return false;
      }
      return true;
    }
  }
  return false;
}

// What the splice callback needs once the body has been read: a reference on the request, the
// window's label rather than a pointer since the window may be gone by then, and the memory sink.
// The callback owns and frees it.
struct BodyRead {
  ShellImpl* shell;
  WebKitURISchemeRequest* request;
  std::string label;
  std::string name;
  std::string origin;
  Headers headers;
  GMemoryOutputStream* sink;
};

}  // namespace

ShellImpl::ShellImpl() : runtime_(std::make_unique<Runtime>()) {}

ShellImpl::~ShellImpl() = default;

// TN_RESOURCE_DIR wins when set and non-empty; otherwise a resources directory beside the
// executable, else the share directory under the executable directory's parent.
std::filesystem::path ShellImpl::resource_dir() const {
  if (const char* dir = std::getenv("TN_RESOURCE_DIR"); dir != nullptr && *dir != '\0') return dir;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If /proc/self/exe cannot be read, the current directory is used as the executable's directory.
  const auto exe_dir = ec ? std::filesystem::current_path() : exe.parent_path();
  if (std::filesystem::is_directory(exe_dir / "resources", ec)) return exe_dir / "resources";
  return exe_dir.parent_path() / "share" / "tavronotes" / "resources";
}

void ShellImpl::post_to_main(std::function<void()> fn) {
  // Always queued (never run inline) so that messages keep the order they were posted in.
  auto boxed = std::make_unique<std::function<void()>>(std::move(fn));
  // Default priority on the default main context, so worker threads can post and posted work is
  // not starved behind lower-priority idle sources.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, boxed.release(), nullptr);
}

// Builds one delivery and sends it, on the main loop, to every live window or only to the one
// labelled target_label; a label that matches no live window delivers nothing.
void ShellImpl::emit_event(const std::string& event, const nlohmann::json& payload,
                           const std::optional<std::string>& target_label, const std::string& source) {
  nlohmann::json delivery = {{"kind", "event"}, {"event", event}, {"payload", payload}, {"source", source}};
  post_to_main([this, delivery = std::move(delivery), target_label] {
    for (auto& w : windows_) {
      if (w->destroyed) continue;
      if (target_label && w->label != *target_label) continue;
      deliver(*w, delivery);
    }
  });
}

std::vector<std::string> ShellImpl::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& w : windows_) {
    // Destroyed windows stay in windows_, so every lookup here and below skips them.
    if (!w->destroyed) labels.push_back(w->label);
  }
  return labels;
}

Service* ShellImpl::service(const std::string& name) {
  for (auto& s : services_) {
    // First match wins; an unknown name gives nullptr.
    if (s->name() == name) return s.get();
  }
  return nullptr;
}

void ShellImpl::end_page(ShellWindow& w) {
  // Incrementing the generation closes every PageChannel made for the old page; services are told
  // the number the next page will carry, e.g. generation 3 becomes 4 and on_page_ended gets 4.
  const std::uint64_t next_load = w.page_generation->fetch_add(1) + 1;
  for (auto& s : services_) s->on_page_ended(*this, w.label, next_load);
}

void ShellImpl::exit(int code) {
  // Only the first call runs the services' on_exit hooks and ends the process; a later call, e.g.
  // from the terminate timer, returns at once.
  if (exiting_.exchange(true)) return;
  for (auto& s : services_) s->on_exit(*this);
  std::fflush(stdout);
  std::fflush(stderr);
  // Worker threads may be blocked in device or model work; the process ends without joining them.
  _exit(code);
}

std::shared_ptr<void> ShellImpl::hold_requests() {
  request_gate_.hold();
  // The shared_ptr owns no object; only its deleter matters. When the last copy goes, on any
  // thread, the release is posted to the main loop, since the gate is main-thread only.
  return std::shared_ptr<void>(nullptr, [this](void*) { post_to_main([this] { request_gate_.release(); }); });
}

ShellWindow* ShellImpl::window(const std::string& label) {
  for (auto& w : windows_) {
    if (w->label == label && !w->destroyed) return w.get();
  }
  return nullptr;
}

ShellWindow* ShellImpl::window_for_view(WebKitWebView* view) {
  for (auto& w : windows_) {
    if (w->view == view && !w->destroyed) return w.get();
  }
  return nullptr;
}

bool ShellImpl::is_app_origin(const std::string& origin) const {
  if (is_app_page_origin(origin)) return true;
  return options_.dev_server && origin == page_origin_of(config_->dev_url);
}

std::string ShellImpl::page_url(const std::string& path) const {
  if (options_.dev_server) return config_->dev_url + path;
  return "app://localhost/" + path;
}

// The script hands the delivery to window.__TN_IPC__.handler, or queues it when no handler is
// installed yet; a page without __TN_IPC__ drops it. Invalid UTF-8 is replaced during dump instead
// of throwing.
void ShellImpl::deliver(ShellWindow& w, const nlohmann::json& delivery) {
  if (w.destroyed || w.view == nullptr) return;
  const std::string script =
      "(function(d){var "
      "i=window.__TN_IPC__;if(!i)return;if(i.handler)i.handler(d);else(i.queue=i.queue||[]).push(d);})(" +
      delivery.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
  webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void ShellImpl::handle_scheme_request(WebKitURISchemeRequest* request) {
  const std::string path =
      webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "/";
  // Paths outside /ipc/ are page assets; serve() falls back to /index.html for unknown paths, and
  // only a failure there finishes the request with a not-found error.
  if (path.rfind("/ipc/", 0) != 0) {
    auto asset = PageAssets::embedded().serve(path);
    if (!asset) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, asset.error().c_str());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    GBytes* bytes = g_bytes_new(asset->bytes.data(), asset->bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(asset->bytes.size()),
                                     asset->mime_type.c_str());
    g_object_unref(stream);
    return;
  }

  // Refusals still answer through finish, so the page reads the reason like any other failed call,
  // by the x-tn-ipc header.
  auto refuse = [request](const std::string& why) {
    std::fprintf(stderr, "[ipc] refused a request: %s\n", why.c_str());
    IpcResponder::finish(request, false, "text/plain; charset=utf-8", Bytes(why.begin(), why.end()));
  };

  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  ShellWindow* w = view ? window_for_view(view) : nullptr;
  // Only views the shell created can call native code.
  if (w == nullptr) return refuse("the request does not come from one of the program's windows");
  const char* view_uri = webkit_web_view_get_uri(view);
  const std::string page_origin = page_origin_of(view_uri ? view_uri : "");
  // The view's own page must have an app origin, whatever the request itself claims.
  if (!is_app_origin(page_origin)) return refuse("the page's origin " + page_origin + " may not call native code");

  Headers headers;
  if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, h);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) headers[lower(name)] = value;
  }
  // An Origin header, when present, must also be an app origin; a request without one passes on
  // the page check alone.
  if (auto origin = header_value(headers, "origin"); origin && !is_app_origin(*origin)) {
    return refuse("requests from origin " + *origin + " may not call native code");
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method == nullptr || std::strcmp(method, "POST") != 0) return refuse("native calls must be POST requests");

  // Skips the five characters of "/ipc/" and percent-decodes the rest:
  // "/ipc/plugin%3Aevent%7Clisten" gives "plugin:event|listen". An invalid escape yields an empty
  // name.
  gchar* unescaped = g_uri_unescape_string(path.c_str() + 5, nullptr);
  std::string name = unescaped ? unescaped : "";
  g_free(unescaped);

  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  // Without a body stream the call is dispatched at once with empty bytes.
  if (body == nullptr) {
    dispatch_ipc(*w, std::move(name), page_origin, std::move(headers), {},
                 std::make_shared<IpcResponder>(*this, request));
    return;
  }
  // The request and sink each gain a reference that the splice callback releases after answering
  // or dispatching.
  auto read = std::make_unique<BodyRead>(BodyRead{this, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), w->label,
                                                  std::move(name), page_origin, std::move(headers),
                                                  G_MEMORY_OUTPUT_STREAM(g_memory_output_stream_new_resizable())});
  GOutputStream* sink = G_OUTPUT_STREAM(read->sink);
  // Copies the whole body into a resizable memory stream without blocking the main loop, closing
  // both streams when done.
  g_output_stream_splice_async(
      sink, body,
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<BodyRead> r(static_cast<BodyRead*>(data));
        GError* error = nullptr;
        g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, &error);
        if (error != nullptr) {
          const std::string why = std::string("could not read the request body: ") + error->message;
          g_error_free(error);
          IpcResponder::finish(r->request, false, "text/plain; charset=utf-8", Bytes(why.begin(), why.end()));
        } else {
          const auto* data_ptr = static_cast<const std::uint8_t*>(g_memory_output_stream_get_data(r->sink));
          Bytes bytes(data_ptr, data_ptr + g_memory_output_stream_get_data_size(r->sink));
          // Looked up again by label: a window destroyed during the read gets its request refused
          // instead of dispatched.
          if (ShellWindow* win = r->shell->window(r->label)) {
            r->shell->dispatch_ipc(*win, std::move(r->name), r->origin, std::move(r->headers), std::move(bytes),
                                   std::make_shared<IpcResponder>(*r->shell, r->request));
          } else {
            const std::string why = "the window is gone";
            IpcResponder::finish(r->request, false, "text/plain; charset=utf-8", Bytes(why.begin(), why.end()));
          }
        }
        g_object_unref(r->sink);
        g_object_unref(r->request);
      },
      read.release());
  // Releases the stream returned by get_http_body; the asynchronous splice works from its own
  // reference.
  g_object_unref(body);
}

void ShellImpl::dispatch_ipc(ShellWindow& w, std::string name, std::string origin, Headers headers, Bytes body,
                             std::shared_ptr<Responder> responder) {
  // Requests that arrive while the gate is closed are queued in order; when one runs, it calls
  // this method again on a window looked up afresh.
  if (!request_gate_.is_open()) {
    // Start-up work is still running: the request waits for it, then goes to its window if that
    // window is still there.
    request_gate_.submit([this, label = w.label, name = std::move(name), origin = std::move(origin),
                          headers = std::move(headers), body = std::move(body), responder]() mutable {
      ShellWindow* win = window(label);
      if (win == nullptr) return responder->error("the window is gone");
      dispatch_ipc(*win, std::move(name), std::move(origin), std::move(headers), std::move(body), responder);
    });
    return;
  }
  // A JSON content type means the body carries the arguments; any other type keeps the body as raw
  // bytes.
  const bool is_json = header_value(headers, "content-type").value_or("").rfind("application/json", 0) == 0;
  auto parse_json = [&](const Bytes& bytes) -> Expected<nlohmann::json> {
    // An empty body counts as {}, so calls without arguments pass the object check below.
    if (bytes.empty()) return nlohmann::json::object();
    auto parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded()) return unexpected(std::string("the arguments are not valid JSON"));
    return parsed;
  };
  ShellImpl* self = this;
  const std::string label = w.label;
  auto generation = w.page_generation;
  // Channels are made on demand and capture the generation of the page current at that moment, so
  // a channel closes as soon as that page reloads or its window goes.
  auto channel_by_id = [self, label, generation](std::uint64_t id) -> std::shared_ptr<Channel> {
    return std::make_shared<PageChannel>(*self, label, id, generation);
  };

  // E.g. "plugin:window|close" gives service "window" and operation "close"; the seven characters
  // of "plugin:" are skipped, and a name with no '|' is refused.
  if (name.rfind("plugin:", 0) == 0) {
    const auto bar = name.find('|');
    if (bar == std::string::npos) return responder->error("malformed service call: " + name);
    ServiceCall call;
    call.service = name.substr(7, bar - 7);
    call.operation = name.substr(bar + 1);
    call.window_label = label;
    // The calling page's generation; when that page ends, on_page_ended reports this number plus
    // one.
    call.page_load = generation->load();
    call.channel_by_id = channel_by_id;
    call.responder = responder;
    if (is_json) {
      auto args = parse_json(body);
      if (!args) return responder->error(args.error());
      call.args = std::move(*args);
    } else {
      // Binary bodies carry their arguments instead in the percent-encoded x-tn-args header.
      call.body = std::move(body);
      call.has_body = true;
      if (auto encoded = header_value(headers, "x-tn-args")) {
        gchar* text = g_uri_unescape_string(encoded->c_str(), nullptr);
        auto args = nlohmann::json::parse(text ? text : "", nullptr, false);
        g_free(text);
        if (args.is_discarded()) return responder->error("the arguments are not valid JSON");
        call.args = std::move(args);
      }
    }
    call.headers = std::move(headers);
    if (!call.args.is_object()) return responder->error("the arguments must be a JSON object");
    // When a permission gate is set it decides from service, operation, window and page origin; a
    // refusal is logged and returned to the page, an allowance attaches its scopes to the call.
    if (gate_) {
      auto scopes = gate_(call.service, call.operation, label, origin);
      if (!scopes) {
        std::fprintf(stderr, "[permissions] %s\n", scopes.error().c_str());
        return responder->error(scopes.error());
      }
      call.scopes = std::move(*scopes);
    }
    Service* s = service(call.service);
    if (s == nullptr) return responder->error("service " + call.service + " not found");
    // The shell remembers which events a page listens to: a page that listens for its window's
    // close request decides itself whether the window closes.
    if (call.service == "event" && call.args.contains("event") && call.args["event"].is_string()) {
      // The set is updated before the service runs the call, whatever the service then answers.
      if (call.operation == "listen") w.page_listens.insert(call.args["event"].get<std::string>());
      if (call.operation == "unlisten") w.page_listens.erase(call.args["event"].get<std::string>());
    }
    s->call(*this, std::move(call));
    return;
  }

  // Any other name is a command for the router; a non-JSON body becomes the payload as raw bytes.
  CommandRequest request;
  request.name = name;
  request.window_label = label;
  request.channel_by_id = channel_by_id;
  request.responder = responder;
  if (is_json) {
    auto args = parse_json(body);
    if (!args) return responder->error(args.error());
    request.payload = std::move(*args);
  } else {
    request.payload = std::move(body);
  }
  request.headers = std::move(headers);
  // Without a router, or when the router does not take the name, the page gets "not found".
  if (!router_ || !router_(request)) responder->error("command " + name + " not found");
}

// Runs before any web view exists: web processes inherit the latency variable, and every view uses
// this context with data and cache directories kept per identifier.
void ShellImpl::setup_web_context() {
  prefer_steady_capture_latency();
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + config_->identifier + "/webview";
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + config_->identifier + "/webview";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                   "base-cache-directory", cache_dir.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(
      web_context_, kScheme,
      [](WebKitURISchemeRequest* request, gpointer self) {
        static_cast<ShellImpl*>(self)->handle_scheme_request(request);
      },
      this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  // Under test automation a WebDriver session attaches to the main window's existing view instead
  // of creating one; without a main window it gets nullptr.
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "tavronotes");
                       webkit_application_info_set_version(info, 1, 0, 2);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer s) -> WebKitWebView* {
                                          ShellWindow* main = static_cast<ShellImpl*>(s)->window("main");
                                          return main ? main->view : nullptr;
                                        }),
                                        self);
                     }),
                     this);
  }
}

// Builds one window from its configuration: the GTK toplevel and its hints, then the web view with
// its script, settings and signal handlers, and finally the page load, now or deferred.
void ShellImpl::create_window(const config::WindowConfig& wc) {
  auto w = std::make_unique<ShellWindow>();
  w->label = wc.label;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  w->window = window;
  gtk_window_set_title(GTK_WINDOW(window), wc.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), wc.width, wc.height);
  gtk_window_set_resizable(GTK_WINDOW(window), wc.resizable);
  // A fixed-size window also gets a size request, so it cannot shrink below its configured size.
  if (!wc.resizable) gtk_widget_set_size_request(window, wc.width, wc.height);
  gtk_window_set_decorated(GTK_WINDOW(window), wc.decorations);
  gtk_window_set_keep_above(GTK_WINDOW(window), wc.always_on_top);
  // GTK has no getter for "keep above"; the window service reads the requested state here.
  g_object_set_data(G_OBJECT(window), "tn-above", GINT_TO_POINTER(wc.always_on_top ? 1 : 0));
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), wc.skip_taskbar);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window), wc.skip_taskbar);
  gtk_window_set_accept_focus(GTK_WINDOW(window), wc.focus);
  if (wc.center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_widget_set_name(window, wc.label.c_str());
  const auto& icon = config_->default_window_icon;
  if (!icon.rgba.empty()) {
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
    g_bytes_unref(bytes);
    gtk_window_set_icon(GTK_WINDOW(window), pixbuf);
    g_object_unref(pixbuf);
  }
  // Transparency needs an RGBA visual, skipped when the screen has none, an app-paintable window,
  // and the clear view background set below.
  if (wc.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Injected at document start in the top frame only, so it runs before the page's own scripts on
  // every load.
  WebKitUserScript* script = webkit_user_script_new(page_init_script(wc.label, options_.automation, nullptr).c_str(),
                                                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-media-stream", TRUE, "enable-webaudio", TRUE, "enable-mediasource", TRUE, "enable-developer-extras",
      options_.automation ? TRUE : FALSE, "enable-write-console-messages-to-stdout", options_.automation ? TRUE : FALSE,
      "javascript-can-access-clipboard", TRUE, "media-playback-requires-user-gesture", FALSE, nullptr);
  // Without a GPU render node, hardware acceleration is turned off for this view.
  if (!gpu_present_) {
    g_object_set(settings, "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  }
  // Every window after the first shares the first one's web process (one process, not one each).
  WebKitWebView* related = windows_.empty() ? nullptr : windows_.front()->view;
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "related-view", related, "user-content-manager", content,
      "settings", settings, "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  w->view = view;
  if (wc.transparent) {
    GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  ShellWindow* raw = w.get();
  g_object_set_data(G_OBJECT(view), "tn-shell-window", raw);
  g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* sw = static_cast<ShellWindow*>(data);
        // Only the first window schedules the deferred pages, and it does so only once the page
        // finishes loading.
        if (event == WEBKIT_LOAD_FINISHED) {
          // Later than the first page's load event, so that it draws its first screen alone.
          if (!sw->page_load_deferred && !sw->shell->windows_.empty() && sw->shell->windows_.front().get() == sw) {
            g_timeout_add(kDeferredPageDelayMs, ShellImpl::load_deferred_pages_cb, sw->shell);
          }
          return report_reload_finished(*sw);
        }
        if (event != WEBKIT_LOAD_STARTED) return;
        // A new load ends the old page: its channels close, services hear of it, and its listened
        // events are forgotten so the new page must listen again.
        sw->shell->end_page(*sw);
        sw->page_listens.clear();
        // Whatever parked the window went with the old page: nothing would ever bring it back.
        if (sw->parked) {
          std::fprintf(stderr, "[shell] window \"%s\" was parked off screen as its page reloaded; brought back\n",
                       sw->label.c_str());
          bring_on_screen(*sw);
        }
      }),
      raw);
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer self) -> gboolean {
                     // Only navigation decisions are filtered; response and new-window decisions
                     // keep WebKit's default.
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
                     auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
                     WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
                     WebKitURIRequest* req = webkit_navigation_action_get_request(action);
                     const std::string uri = webkit_uri_request_get_uri(req);
                     auto* shell = static_cast<ShellImpl*>(self);
                     // about:srcdoc is a frame whose content our own page wrote.
                     if (shell->is_app_origin(page_origin_of(uri)) || uri == "about:blank" || uri == "about:srcdoc")
                       return FALSE;
                     // A window never leaves the program's pages; web links go to the browser.
                     webkit_policy_decision_ignore(decision);
                     open_externally(uri);
                     return TRUE;
                   }),
                   this);
  // Requests for a new window (target=_blank, window.open) never open one: the link goes to the
  // browser when open_externally accepts its scheme, and is dropped otherwise.
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer) -> GtkWidget* {
                     WebKitURIRequest* req = webkit_navigation_action_get_request(action);
                     open_externally(webkit_uri_request_get_uri(req));
                     return nullptr;
                   }),
                   nullptr);
  // A page counts as its own when the view's URI, or the query's origin, parses to an app origin.
  connect_media_permissions(view, [this](const std::string& uri) { return is_app_origin(page_origin_of(uri)); });
  // window.close() in the page: the page itself asked, so the window closes without a request.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer self) {
                     auto* shell = static_cast<ShellImpl*>(self);
                     if (ShellWindow* sw = shell->window_for_view(v)) shell->destroy_window(*sw);
                   }),
                   this);
  // However the toplevel goes, the window is marked destroyed and its page ended, so channels
  // close and services hear of it.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* sw = static_cast<ShellWindow*>(data);
                     sw->destroyed = true;
                     sw->shell->end_page(*sw);
                   }),
                   raw);

  // A crashed or killed web process is handled for each window that still exists through
  // reload_after_web_process_ended.
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitWebProcessTerminationReason reason, gpointer self) {
                     auto* shell = static_cast<ShellImpl*>(self);
                     if (ShellWindow* sw = shell->window_for_view(v))
                       reload_after_web_process_ended(*shell, *sw, reason);
                   }),
                   this);

  connect_window_events(*raw);
  w->start_url = page_url(wc.url);
  // Hidden windows other than the first wait for load_deferred_pages; visible windows, and the
  // first window whatever its visibility, load now.
  if (!wc.visible && !windows_.empty()) {
    w->page_load_deferred = true;
  } else {
    webkit_web_view_load_uri(view, w->start_url.c_str());
  }
  // The view is shown even inside a hidden window, so it appears as soon as the window does.
  gtk_widget_show(GTK_WIDGET(view));
  if (wc.visible) gtk_widget_show(window);
  // Appended last, so while it was being built windows_.front() still named the first window,
  // whose view every later view is related to.
  windows_.push_back(std::move(w));
}

void ShellImpl::create_windows() {
  for (const auto& wc : config_->windows) {
    if (wc.create) create_window(wc);
  }
  // Should the first page never finish loading, the others do not wait for it forever.
  g_timeout_add(kDeferredPageCapMs, load_deferred_pages_cb, this);
}

// Acts once, on whichever timer fires first: kDeferredPageDelayMs after the first page's load
// event, or kDeferredPageCapMs after the windows were created.
void ShellImpl::load_deferred_pages() {
  if (deferred_pages_loaded_) return;
  deferred_pages_loaded_ = true;
  for (auto& w : windows_) {
    // A window destroyed before this point never loads its page.
    if (!w->page_load_deferred || w->destroyed) continue;
    w->page_load_deferred = false;
    webkit_web_view_load_uri(w->view, w->start_url.c_str());
  }
}

gboolean ShellImpl::load_deferred_pages_cb(gpointer self) {
  static_cast<ShellImpl*>(self)->load_deferred_pages();
  return G_SOURCE_REMOVE;
}

// A command line from another launch goes to second_instance_ through the runtime and is answered
// with status 0; the primary instance's own command line starts the shell once.
void ShellImpl::on_command_line(GApplicationCommandLine* cmdline) {
  if (g_application_command_line_get_is_remote(cmdline)) {
    gchar** argv = g_application_command_line_get_arguments(cmdline, nullptr);
    std::vector<std::string> args;
    for (gchar** a = argv; a && *a; ++a) args.emplace_back(*a);
    g_strfreev(argv);
    const gchar* cwd = g_application_command_line_get_cwd(cmdline);
    std::string dir = cwd ? cwd : "";
    if (second_instance_) {
      // Arguments and working directory are moved into the task, so it does not rely on cmdline
      // once this handler returns.
      runtime_->spawn([this, args = std::move(args), dir = std::move(dir)]() mutable {
        second_instance_(*this, std::move(args), std::move(dir));
      });
    }
    g_application_command_line_set_exit_status(cmdline, 0);
    return;
  }
  // Start-up order matters: the web context before any view, the windows before the router and
  // services, on_ready before the hook, and the gate opens only after the hook returns.
  if (started_) return;
  started_ = true;
  // The hold keeps the application running after this handler returns, even while no window is
  // shown.
  g_application_hold(G_APPLICATION(app_));
  setup_web_context();
  create_windows();
  if (make_router_) router_ = make_router_(*this);
  for (auto& s : services_) s->on_ready(*this);
  if (startup_hook_) startup_hook_(*this);
  request_gate_.start_up_done();
}

void ShellImpl::on_command_line_cb(GApplication*, GApplicationCommandLine* cmdline, gpointer self) {
  static_cast<ShellImpl*>(self)->on_command_line(cmdline);
}

int ShellImpl::run(const config::AppConfig& config, const ShellOptions& options) {
  config_ = &config;
  options_ = options;
  // With G_APPLICATION_HANDLES_COMMAND_LINE every launch arrives through "command-line"; later
  // launches are forwarded to this process as remote command lines.
  app_ = gtk_application_new(config.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app_, "command-line",
                   G_CALLBACK(+[](GApplication* app, GApplicationCommandLine* cmdline, gpointer self) -> int {
                     on_command_line_cb(app, cmdline, self);
                     return g_application_command_line_get_exit_status(cmdline);
                   }),
                   this);
  // Installed before the loop starts, so a terminate signal that arrives during start-up is
  // already handled.
  install_terminate_sources();
  std::vector<char*> argv;
  for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // argv ends in a null pointer that the count leaves out; g_application_run returns when the loop
  // ends, unless exit() has ended the process first.
  const int status = g_application_run(G_APPLICATION(app_), static_cast<int>(argv.size() - 1), argv.data());
  g_object_unref(app_);
  return status;
}

}  // namespace tn::shell
