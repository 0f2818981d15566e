/*
 * Answers the "process" calls. exit passes the code to the shell. restart reads the program's own
 * arguments from /proc/self/cmdline, runs every service's on_exit, gives up the single-instance
 * D-Bus name, marks inherited descriptors close-on-exec, flushes stdio and calls execv on
 * /proc/self/exe. execv returns only on failure, and only then does restart answer.
 */
#include "shell/services/process_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "shell/gtk/shell_impl.h"

namespace tn::shell {

namespace {

// The ReleaseName call is synchronous, so restart can block the main thread for up to this long.
constexpr int kReleaseNameTimeoutMs = 2000;

// Descriptors the new start must not inherit (the display, the bus, the web views' sockets).
void close_on_exec_all() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return;
  const int own = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    // The "." and ".." entries parse as 0 and are skipped along with stdin, stdout and stderr,
    // which the new start keeps. The listing's own descriptor is closed by closedir.
    const int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  ::closedir(dir);
}

// Gives up the single-instance name first, so the new start becomes the running instance instead
// of handing itself over to this one.
void release_single_instance(const std::string& identifier) {
  GApplication* app = g_application_get_default();
  if (app == nullptr) return;
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  // Without an application or a bus connection, nothing is released. Errors from the call are
  // ignored as well.
  if (bus == nullptr) return;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "ReleaseName", g_variant_new("(s)", identifier.c_str()), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, kReleaseNameTimeoutMs, nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
}

class ProcessService final : public Service {
 public:
  std::string name() const override { return "process"; }

  void call(ShellContext& shell, ServiceCall call) override {
    if (call.operation == "exit") {
      int code = 0;
      // An absent or null code exits with 0, and any non-integer is refused.
      if (auto c = call.args.find("code"); c != call.args.end() && !c->is_null()) {
        if (!c->is_number_integer()) return call.responder->error("process.exit: `code` must be an integer");
        code = c->get<int>();
      }
      return shell.exit(code);
    }
    if (call.operation == "restart") return restart(shell, call);
    call.responder->error("unknown operation process|" + call.operation);
  }

 private:
  static void restart(ShellContext& shell, const ServiceCall& call) {
    auto args = own_command_line();
    if (!args) return call.responder->error("process.restart: " + args.error());
    if (::access("/proc/self/exe", X_OK) != 0) {
      return call.responder->error(std::string("process.restart: this program cannot be started again: ") +
                                   std::strerror(errno));
    }
    auto& impl = static_cast<ShellImpl&>(shell);
    // The same exit handling that exit performs runs here, before the process image is replaced.
    for (auto& s : impl.services_) s->on_exit(shell);
    release_single_instance(shell.config().identifier);
    close_on_exec_all();
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<char*> argv;
    // The pointers point into `args`, which stays alive until execv.
    for (auto& a : *args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    // Reached only when execv failed. By then the services' exit handling has run and the name has
    // been released.
    call.responder->error(std::string("process.restart: ") + std::strerror(errno));
  }
};

}  // namespace

Expected<std::vector<std::string>> own_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  if (!in) return unexpected(std::string("cannot read this process's command line"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  // Each argument ends in NUL, so "app\0--x\0" gives ["app", "--x"]. Empty arguments between two
  // NULs are kept as "".
  while (start < text.size()) {
    const auto end = text.find('\0', start);
    args.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (args.empty()) return unexpected(std::string("this process's command line is empty"));
  return args;
}

std::unique_ptr<Service> make_process_service() { return std::make_unique<ProcessService>(); }

}  // namespace tn::shell
