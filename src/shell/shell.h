// The window shell: builds the application (services in order, shared state, command router,
// start-up hook), creates the configured windows and runs the GTK main loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/expected.h"
#include "shell/ipc/command_request.h"
#include "shell/services/service.h"
#include "shell/shell_context.h"

namespace tn::config {
struct AppConfig;
}

namespace tn::shell {

#ifndef TN_DEVELOPMENT_BUILD
#define TN_DEVELOPMENT_BUILD 0
#endif
// Whether this build was configured for development (CMake option TN_DEV_SERVER).
inline constexpr bool kDevelopmentBuild = TN_DEVELOPMENT_BUILD != 0;

struct ShellOptions {
  bool automation = false;  // WebDriver may drive the windows (test flag)
  bool dev_server = false;  // load the pages from the development server (development builds only)
  std::vector<std::string> args;
};

// `--dev` or TN_DEV_SERVER=1 ask for the development server; a build not configured for development
// ignores them (with a note on stderr) and always serves its embedded pages.
ShellOptions parse_shell_options(int argc, char** argv);

// Decides whether a window's page may call a service operation, and with which scopes.
using PermissionGate = std::function<Expected<CallScopes>(const std::string& service, const std::string& operation,
                                                          const std::string& window_label, const std::string& origin)>;

// Handles one of the program's own commands; false when the name is not one of them.
using CommandHandler = std::function<bool(CommandRequest&)>;

// Called once on the main thread after the windows exist, before any request is answered.
using StartupHook = std::function<void(ShellContext&)>;

// Called (on a runtime worker) when a later start of the program hands its arguments over.
using SecondInstanceCallback = std::function<void(ShellContext&, std::vector<std::string> args, std::string cwd)>;

class ShellBuilder {
 public:
  ShellBuilder();
  ~ShellBuilder();
  ShellBuilder(ShellBuilder&&) noexcept;

  ShellBuilder& add_service(std::unique_ptr<Service> service);
  template <typename T>
  ShellBuilder& manage(std::shared_ptr<T> state, const char* type_name) {
    state_registry().manage(std::move(state), type_name);
    return *this;
  }
  // The router is made once the application handle exists.
  ShellBuilder& command_router(std::function<CommandHandler(ShellContext&)> make_router);
  ShellBuilder& startup_hook(StartupHook hook);
  ShellBuilder& permission_gate(PermissionGate gate);
  ShellBuilder& on_second_instance(SecondInstanceCallback callback);

  // Creates the event loop and runs it on this (the main) thread until the process exits.
  int run(const config::AppConfig& config, const ShellOptions& options);

 private:
  StateRegistry& state_registry();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tn::shell
