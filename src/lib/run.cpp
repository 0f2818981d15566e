/*
 * Builds the whole application and runs it. Options are parsed first; then the app configuration
 * and its permission gate are assembled on a separate big-stack thread while the caller waits.
 * Services are registered on a ShellBuilder in a fixed order, and the image, menu and open-file
 * tables are shared between the services that use them. Managed state, the command router, the
 * start-up hook and the gate are added next. builder.run then takes over, and its exit status is
 * returned.
 */
#include "lib/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>

#include "config/app_config.h"
#include "config/permissions.h"
#include "lib/command_router.h"
#include "lib/startup_hook.h"
#include "offline_whisper/offline_whisper.h"
#include "shell/services/app_data_dir.h"
#include "shell/services/app_service.h"
#include "shell/services/autostart_service.h"
#include "shell/services/credential_store_service.h"
#include "shell/services/deep_link_service.h"
#include "shell/services/dialog_service.h"
#include "shell/services/event_service.h"
#include "shell/services/fs_service.h"
#include "shell/services/http_service.h"
#include "shell/services/image_service.h"
#include "shell/services/ipc_probe_service.h"
#include "shell/services/menu_service.h"
#include "shell/services/notification_service.h"
#include "shell/services/opener_service.h"
#include "shell/services/path_service.h"
#include "shell/services/process_service.h"
#include "shell/services/resources_service.h"
#include "shell/services/settings_store.h"
#include "shell/services/store_service.h"
#include "shell/services/tray_service.h"
#include "shell/services/updater_service.h"
#include "shell/services/webview_service.h"
#include "shell/services/window_service.h"
#include "shell/shell.h"
#include "system_audio/system_audio.h"

namespace tn {

namespace {

// Stack size of the assembly thread: 8 × 1024 × 1024 = 8,388,608 bytes, the 8 MiB named in the
// thread-creation error.
constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;

// Output of assembly. The gate is a shared_ptr so the permission-gate lambda and the fs scope
// lookup can both hold it.
struct Assembled {
  config::AppConfig config;
  std::shared_ptr<const config::PermissionGate> gate;
};

// Passed by pointer to the assembly thread: development_mode goes in, and assembled comes out,
// filled only when assembly succeeded.
struct AssemblyResult {
  bool development_mode = false;
  std::optional<Assembled> assembled;
};

// The development server's origin is one of the program's own only when it was started in
// development mode.
Assembled assemble(bool development_mode) {
  Assembled a{config::assemble_app_config(), nullptr};
  auto table = config::build_permission_table();
  // A table that fails to build throws here; on the assembly thread that exception ends the
  // process with status 101.
  if (!table) throw std::runtime_error("permission table: " + table.error());
  a.gate =
      std::make_shared<const config::PermissionGate>(std::move(*table), config::app_page_origins(development_mode));
  return a;
}

// Thread entry for pthread_create. Any exception, standard or not, is printed, and the process
// stops with std::_Exit(101), which skips destructors and atexit handlers. An exception therefore
// never crosses the thread boundary, and the joining caller only resumes when assembled holds a
// value.
void* assemble_on_thread(void* data) {
  auto* result = static_cast<AssemblyResult*>(data);
  try {
    result->assembled = assemble(result->development_mode);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the generated context panicked during creation: %s\n", e.what());
    std::fflush(stderr);
    std::_Exit(101);
  } catch (...) {
    std::fprintf(stderr, "the generated context panicked during creation\n");
    std::fflush(stderr);
    std::_Exit(101);
  }
  return nullptr;
}

// Assembles the configuration on a named thread with an 8 MiB stack and waits for it.
Assembled assemble_config(bool development_mode) {
  AssemblyResult result;
  result.development_mode = development_mode;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStartupStackBytes);
  pthread_t thread;
  const int err = pthread_create(&thread, &attr, assemble_on_thread, &result);
  pthread_attr_destroy(&attr);
  // Without the thread there is no configuration to run with, so a creation failure is printed
  // with strerror and aborts.
  if (err != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(err));
    std::abort();
  }
  pthread_setname_np(thread, "gen-context-new");
  // Joining waits for assembly to finish. Every failure path ends the process, so the optional is
  // set when this returns and can be dereferenced.
  pthread_join(thread, nullptr);
  return std::move(*result.assembled);
}

}  // namespace

int run(int argc, char** argv) {
  shell::ShellBuilder builder;
  // Options are parsed before assembly because dev_server decides whether the development server's
  // origin counts as an app page origin for the gate.
  const shell::ShellOptions options = shell::parse_shell_options(argc, argv);
  const Assembled assembled = assemble_config(options.dev_server);
  const config::AppConfig& config = assembled.config;
  // One SettingsStores instance is shared by the store service and registered as managed state
  // under "SettingsStores", the name the start-up hook looks it up by.
  auto settings_stores = std::make_shared<settings::SettingsStores>(settings::make_thread_scheduler());

  // Shell services, in this order; then the shell's core services.
  // [1 single-instance: the hand-over callback below]
  builder.add_service(shell::make_deep_link_service(config.deep_link_schemes(), options.args));
  // One open-file table serves both the fs service and the resources service, so handles opened
  // through one are visible to the other.
  auto open_files = std::make_shared<shell::FileHandleTable>();
  builder.add_service(shell::make_fs_service(open_files));
  builder.add_service(shell::make_dialog_service());
  builder.add_service(shell::make_http_service());
  builder.add_service(shell::make_process_service());
  builder.add_service(shell::make_autostart_service(config.product_name, config.identifier));
  builder.add_service(shell::make_notification_service());
  // The updater gets the "updater" entry of the plugins configuration, or an empty JSON object
  // when that key is absent.
  builder.add_service(shell::make_updater_service(config.plugins.contains("updater") ? config.plugins.at("updater")
                                                                                     : nlohmann::json::object()));
  builder.add_service(shell::make_store_service(settings_stores, settings::app_data_dir(config.identifier)));
  builder.add_service(shell::make_opener_service());
  // The session token lives in the system's credential store, reached through this service.
  builder.add_service(shell::make_credential_store_service());
  builder.add_service(shell::make_path_service());
  builder.add_service(shell::make_event_service());
  builder.add_service(shell::make_window_service());
  builder.add_service(shell::make_webview_service());
  builder.add_service(shell::make_app_service());
  // The image and menu tables are shared by the resources, image, menu and tray services, so a
  // resource made by one can be referenced by the others.
  auto images = std::make_shared<shell::ImageTable>();
  auto menus = std::make_shared<shell::MenuTable>();
  builder.add_service(shell::make_resources_service(images, menus, open_files));
  // The image service receives the global scopes the permission table lists for "fs"; without such
  // an entry it gets an empty ScopeValues.
  const auto& global_scopes = assembled.gate->table().global_scopes;
  const auto fs_scope = global_scopes.find("fs");
  builder.add_service(
      shell::make_image_service(images, fs_scope == global_scopes.end() ? config::ScopeValues{} : fs_scope->second));
  builder.add_service(shell::make_menu_service(menus));
  builder.add_service(shell::make_tray_service(images, menus));
  // The IPC probe service exists only in automation mode, matching the gate's bypass for it below.
  if (options.automation) builder.add_service(shell::make_ipc_probe_service());

  // A later start of the program hands its arguments over and exits 0. The desktop opens a link by
  // starting the program with it, so links among the arguments go to the deep-link service; nothing
  // else of the running program changes.
  builder.on_second_instance([](shell::ShellContext& app, std::vector<std::string> args, std::string) {
    // The service is found by its registered name and cast; if it is absent or of another type,
    // the arguments are dropped.
    if (auto* links = dynamic_cast<shell::DeepLinkService*>(app.service("deep-link"))) {
      links->handle_arguments(app, args);
    }
  });

  // Managed state is registered under string names, and commands fetch it by the same names, e.g.
  // "SystemAudioState" in the system-audio commands.
  builder.manage(std::make_shared<offline_whisper::OfflineWhisper>(), "OfflineWhisper");
  builder.manage(std::make_shared<system_audio::SystemAudioState>(), "SystemAudioState");
  builder.manage(settings_stores, "SettingsStores");

  // The factory builds one CommandRouter per shell context. The returned handler captures it by
  // shared_ptr, so the router lives as long as the handler.
  builder.command_router([](shell::ShellContext& app) -> shell::CommandHandler {
    auto router = std::make_shared<CommandRouter>(app);
    return [router](shell::CommandRequest& request) { return router->dispatch(request); };
  });
  builder.startup_hook(startup_hook);

  // Every service call of a page passes this gate; the program's own commands do not.
  builder.permission_gate([gate = assembled.gate, options_automation = options.automation](
                              const std::string& service, const std::string& operation, const std::string& label,
                              const std::string& origin) -> Expected<shell::CallScopes> {
    // In automation mode, probe calls skip the table and get empty scopes. Every other call,
    // including probe calls without automation, goes through gate->check.
    if (options_automation && service == shell::kIpcProbeService) return shell::CallScopes{};
    auto scopes = gate->check(service, operation, label, origin);
    // A refusal's error text is passed back unchanged; an allowed call carries the allow and deny
    // scopes the gate found.
    if (!scopes) return unexpected(scopes.error());
    return shell::CallScopes{std::move(scopes->allow), std::move(scopes->deny)};
  });

  const int status = builder.run(config, options);
  // Only a non-zero status is reported; the same status is returned to main as the process exit
  // code.
  if (status != 0) std::fprintf(stderr, "error while running the application: exit status %d\n", status);
  return status;
}

}  // namespace tn
