// Private state of the GTK window shell.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/app_config.h"
#include "shell/shell.h"

namespace tn::shell {

struct ShellWindow {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Bumped each time the page (re)loads: channels of an earlier page are closed.
  std::shared_ptr<std::atomic<std::uint64_t>> page_generation = std::make_shared<std::atomic<std::uint64_t>>(0);
  bool destroyed = false;
};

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

  int run(const config::AppConfig& config, const ShellOptions& options);

  // Window access for the GTK-backed services.
  ShellWindow* window(const std::string& label);
  ShellWindow* window_for_view(WebKitWebView* view);
  const ShellOptions& options() const { return options_; }

  // Delivers a JSON value to a page's IPC handler (main thread only).
  void deliver(ShellWindow& window, const nlohmann::json& delivery);

  // Page origin of the app's own pages (and of the development server in development builds).
  bool is_app_origin(const std::string& origin) const;
  std::string app_origin() const { return "app://localhost"; }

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
  std::string page_url(const std::string& path) const;
  void on_command_line(GApplicationCommandLine* cmdline);
  static void on_command_line_cb(GApplication* app, GApplicationCommandLine* cmdline, gpointer self);
  void setup_web_context();

  const config::AppConfig* config_ = nullptr;
  ShellOptions options_;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::unique_ptr<ShellWindow>> windows_;
  bool started_ = false;
  std::atomic<bool> exiting_{false};
};

}  // namespace tn::shell
