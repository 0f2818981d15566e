/*
 * Parses the shell's command line and assembles the shell. parse_shell_options removes
 * "--automation" and "--dev" from the arguments after argv[0] and keeps everything else in order.
 * TN_DEV_SERVER=1 also asks for the development server, which only a development build grants.
 * ShellBuilder owns a ShellImpl from construction on; each setter fills one of its members and
 * returns the builder for chaining, and run hands over to it.
 */
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/gtk/shell_impl.h"

namespace tn::shell {

ShellOptions parse_shell_options(int argc, char** argv) {
  ShellOptions options;
  bool dev_requested = false;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    // i > 0 keeps argv[0] even when it matches a flag. "app --dev file" gives args ["app","file"]
    // with the development server requested.
    if (i > 0 && std::strcmp(a, "--automation") == 0) {
      options.automation = true;
      continue;  // our own flag; not handed to the application's command line
    }
    if (i > 0 && std::strcmp(a, "--dev") == 0) {
      dev_requested = true;
      continue;
    }
    options.args.emplace_back(a);
  }
  // Only exactly "1" counts; "true" or "0" do not.
  if (const char* dev = std::getenv("TN_DEV_SERVER"); dev != nullptr && std::strcmp(dev, "1") == 0) {
    dev_requested = true;
  }
  if (dev_requested) {
    if constexpr (kDevelopmentBuild) {
      options.dev_server = true;
    } else {
      std::fprintf(stderr,
                   "[shell] the development server is ignored: this build serves its own pages "
                   "(configure with -DTN_DEV_SERVER=ON for a development build)\n");
    }
  }
  return options;
}

struct ShellBuilder::Impl {
  std::unique_ptr<ShellImpl> shell = std::make_unique<ShellImpl>();
};

// The ShellImpl exists from construction, so services, state and hooks can be registered before
// run.
ShellBuilder::ShellBuilder() : impl_(std::make_unique<Impl>()) {}
ShellBuilder::~ShellBuilder() = default;
ShellBuilder::ShellBuilder(ShellBuilder&&) noexcept = default;

StateRegistry& ShellBuilder::state_registry() { return impl_->shell->state_; }

// Services are kept in the order they are added.
ShellBuilder& ShellBuilder::add_service(std::unique_ptr<Service> service) {
  impl_->shell->services_.push_back(std::move(service));
  return *this;
}

// Stores the factory; the router itself is made later from the ShellContext.
ShellBuilder& ShellBuilder::command_router(std::function<CommandHandler(ShellContext&)> make_router) {
  impl_->shell->make_router_ = std::move(make_router);
  return *this;
}

ShellBuilder& ShellBuilder::startup_hook(StartupHook hook) {
  impl_->shell->startup_hook_ = std::move(hook);
  return *this;
}

ShellBuilder& ShellBuilder::permission_gate(PermissionGate gate) {
  impl_->shell->gate_ = std::move(gate);
  return *this;
}

ShellBuilder& ShellBuilder::on_second_instance(SecondInstanceCallback callback) {
  impl_->shell->second_instance_ = std::move(callback);
  return *this;
}

int ShellBuilder::run(const config::AppConfig& config, const ShellOptions& options) {
  return impl_->shell->run(config, options);
}

}  // namespace tn::shell
