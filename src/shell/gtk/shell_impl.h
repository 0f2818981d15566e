// Private state of the GTK window shell.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "shell/gtk/page_origin.h"
#include "shell/gtk/render_policy.h"
#include "shell/gtk/request_gate.h"
#include "shell/gtk/web_process.h"
#include "shell/shell.h"

namespace tn::shell {

class ShellImpl;

struct ShellWindow {
  ShellImpl* shell = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string start_url;
  // How often the web process ended under this window's page (it is then reloaded).
  int web_process_endings = 0;
  bool reload_pending = false;
  ReloadBackoff reload_backoff;
  // The scripts every page of the window runs after its first (init) script, in order.
  std::vector<std::string> page_scripts;
  // Bumped each time the page (re)loads: channels of an earlier page are closed.
  std::shared_ptr<std::atomic<std::uint64_t>> page_generation = std::make_shared<std::atomic<std::uint64_t>>(0);
  bool destroyed = false;
  // Events the current page listens to (from its event|listen calls); emptied when the page reloads.
  std::set<std::string> page_listens;
  // Last geometry and state reported to the page, so that only changes become events.
  int last_width = -1, last_height = -1, last_x = INT32_MIN, last_y = INT32_MIN;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  // Moved beyond every monitor: on X11 the window is then unmanaged (override-redirect), since
  // window managers keep managed windows partly on screen.
  bool parked = false;
  // Where the window was before it was parked (logical pixels), so that the shell itself can always
  // bring it back, whatever became of the page that parked it.
  bool has_unparked_position = false;
  int unparked_x = 0, unparked_y = 0;
  // The one show that follows a parking keeps the window parked (that is what the parking is for);
  // any later show, focus or unminimise brings it back onto a monitor.
  bool parked_show_pending = false;
  // A window hidden at start loads its page once the first window's page has loaded, so that the
  // two pages do not share the web process while the first one starts.
  bool page_load_deferred = false;
};

// Why a window is asked to close; the page sees it as the close request's "reason".
enum class CloseReason { kCloseButton, kShortcut, kPage, kTerminate };
const char* close_reason_name(CloseReason reason);

class ShellImpl final : public ShellContext {
 public:
  ShellImpl();
  ~ShellImpl() override;

  // AppHandle
  StateRegistry& state() override { return state_; }
  Runtime& runtime() override { return *runtime_; }
  std::filesystem::path resource_dir() const override;

  // ShellContext
  const config::AppConfig& config() const override { return *config_; }
  void post_to_main(std::function<void()> fn) override;
  void emit_event(const std::string& event, const nlohmann::json& payload,
                  const std::optional<std::string>& target_label, const std::string& source) override;
  std::vector<std::string> window_labels() const override;
  Service* service(const std::string& name) override;
  void exit(int code) override;
  std::shared_ptr<void> hold_requests() override;

  int run(const config::AppConfig& config, const ShellOptions& options);

  // Window access for the GTK-backed services.
  ShellWindow* window(const std::string& label);
  ShellWindow* window_for_view(WebKitWebView* view);
  const ShellOptions& options() const { return options_; }

  // The close request: delivered as "window://close-requested" to a page that listens for it (the
  // page then decides), otherwise "main" closes, which ends the program, and any other window hides.
  void request_close(ShellWindow& window, CloseReason reason);
  // Closes the window without asking its page; for "main" the program exits through exit(0).
  void destroy_window(ShellWindow& window);
  // The window's current page has ended (it reloads, its web process ended or the window goes):
  // its channels close and the services release what it held.
  void end_page(ShellWindow& window);
  // SIGTERM, SIGINT, Ctrl+Q, the session ending: the main window gets a close request, and the
  // process exits after `terminate_wait()` unless the page has ended it earlier.
  void request_terminate(const std::string& why);
  std::chrono::milliseconds terminate_wait() const;

  // Delivers a JSON value to a page's IPC handler (main thread only).
  void deliver(ShellWindow& window, const nlohmann::json& delivery);

  // Page origin of the app's own pages (and of the development server in development builds).
  bool is_app_origin(const std::string& origin) const;
  std::string app_origin() const { return kAppOrigin; }

  void handle_scheme_request(WebKitURISchemeRequest* request);
  void dispatch_ipc(ShellWindow& window, std::string name, std::string origin, Headers headers, Bytes body,
                    std::shared_ptr<Responder> responder);

  StateRegistry state_;
  std::unique_ptr<Runtime> runtime_;
  std::vector<std::unique_ptr<Service>> services_;
  std::function<CommandHandler(ShellContext&)> make_router_;
  CommandHandler router_;
  StartupHook startup_hook_;
  PermissionGate gate_;
  SecondInstanceCallback second_instance_;

 private:
  void create_windows();
  void create_window(const config::WindowConfig& wc);
  // Starts the pages whose load waited for the first window's page (once).
  void load_deferred_pages();
  static gboolean load_deferred_pages_cb(gpointer self);
  std::string page_url(const std::string& path) const;
  void on_command_line(GApplicationCommandLine* cmdline);
  static void on_command_line_cb(GApplication* app, GApplicationCommandLine* cmdline, gpointer self);
  void setup_web_context();
  void connect_window_events(ShellWindow& window);
  void install_terminate_sources();
  void emit_window_event(ShellWindow& window, const char* event, const nlohmann::json& payload);
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);

  const config::AppConfig* config_ = nullptr;
  ShellOptions options_;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::unique_ptr<ShellWindow>> windows_;
  bool started_ = false;
  bool deferred_pages_loaded_ = false;
  const bool gpu_present_ = has_gpu_render_node();
  RequestGate request_gate_;
  std::atomic<bool> exiting_{false};
  bool terminate_armed_ = false;

 public:
  // The user has been told that the pages keep ending and are no longer reloaded (told once).
  bool web_process_given_up_told = false;
};

}  // namespace tn::shell
