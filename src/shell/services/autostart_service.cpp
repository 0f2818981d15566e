/*
 * Provides the "autostart" service, which adds, removes or inspects a desktop entry file that
 * starts the running program at login. Each call runs on the runtime's blocking pool. It resolves
 * the entry's path from the environment, then runs one of three operations. enable writes text
 * naming the binary behind /proc/self/exe, using a temporary file and a rename. disable deletes
 * the file, and is_enabled reads it and checks two keys of its [Desktop Entry] group.
 */
#include "shell/services/autostart_service.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/shell_context.h"

namespace tn::shell {

namespace stdfs = std::filesystem;
using nlohmann::json;

namespace {

// Reads the /proc/self/exe link, which gives the path of the binary that is actually running; a
// failed read becomes an error and nothing is written.
Expected<std::string> this_program() {
  std::error_code ec;
  const auto exe = stdfs::read_symlink("/proc/self/exe", ec);
  if (ec) return unexpected("cannot find this program's file: " + ec.message());
  return exe.string();
}

// The text goes to a sibling file named after the process id and is then renamed over the target,
// so a reader sees either the old entry or the complete new one; every failure path removes the
// temporary file.
tn::Status write_atomically(const std::string& path, const std::string& text) {
  std::error_code ec;
  // The autostart folder may not exist yet on a fresh account, so it is created first.
  stdfs::create_directories(stdfs::path(path).parent_path(), ec);
  if (ec) return unexpected(path + ": " + ec.message());
  const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the check makes a buffered write error show in the stream state while the
    // temporary file can still be removed.
    out.flush();
    if (!out) {
      stdfs::remove(temporary, ec);
      return unexpected(path + ": could not write the entry");
    }
  }
  stdfs::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    stdfs::remove(temporary, ignored);
    return unexpected(path + ": " + ec.message());
  }
  return {};
}

// The path is resolved before the operation is matched. With neither variable set, every operation
// fails with the path error, even an unknown one; with HOME set, "foo" gives "unknown operation
// autostart|foo".
Expected<json> run(const std::string& op, const std::string& app_name, const std::string& identifier) {
  auto path = autostart_entry_path(identifier);
  if (!path) return unexpected(path.error());
  std::error_code ec;
  if (op == "enable") {
    auto exe = this_program();
    if (!exe) return unexpected(exe.error());
    auto written = write_atomically(*path, autostart_entry_text(app_name, *exe));
    if (!written) return unexpected(written.error());
    return json(nullptr);
  }
  if (op == "disable") {
    // Removing a file that does not exist sets no error code, so disabling twice succeeds.
    stdfs::remove(*path, ec);
    if (ec) return unexpected(*path + ": " + ec.message());
    return json(nullptr);
  }
  if (op == "is_enabled") {
    std::ifstream in(*path, std::ios::binary);
    // A missing or unreadable entry counts as not enabled rather than as an error.
    if (!in) return json(false);
    std::ostringstream text;
    text << in.rdbuf();
    return json(autostart_entry_enabled(text.str()));
  }
  return unexpected("unknown operation autostart|" + op);
}

class AutostartService final : public Service {
 public:
  AutostartService(std::string app_name, std::string identifier)
      : app_name_(std::move(app_name)), identifier_(std::move(identifier)) {}

  std::string name() const override { return "autostart"; }

  void call(ShellContext& shell, ServiceCall call) override {
    shell.runtime().spawn_blocking(
        [op = call.operation, responder = call.responder, name = app_name_, id = identifier_] {
          auto answer = run(op, name, id);
          if (!answer) return responder->error("autostart." + op + ": " + answer.error());
          responder->ok_json(std::move(*answer));
        });
  }

 private:
  const std::string app_name_;
  const std::string identifier_;
};

}  // namespace

// Only absolute values count, so an empty or relative XDG_CONFIG_HOME falls back to HOME. Example:
// HOME=/home/u and identifier "app" give /home/u/.config/autostart/app.desktop.
Expected<std::string> autostart_entry_path(const std::string& identifier) {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.config";
  } else {
    return unexpected(std::string("neither XDG_CONFIG_HOME nor HOME is set"));
  }
  return base + "/autostart/" + identifier + ".desktop";
}

// Trace: a$b becomes "a\$b" after the first pass and "a\\$b" after the second. A single backslash
// in the argument ends up as four.
std::string desktop_exec_argument(const std::string& argument) {
  // Quoting rules of the Exec key first: inside double quotes, '"', '`', '$' and '\' take a
  // backslash; '%' is written "%%" (field codes).
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // Then the escapes of every string value: a backslash is written twice.
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string autostart_entry_text(const std::string& app_name, const std::string& executable) {
  // A newline in the name would end the Name key and begin a new line of the file, so each CR or
  // LF becomes a space.
  auto one_line = [](std::string text) {
    for (auto& c : text) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
  };
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         one_line(app_name) + "\n" + "Exec=" + desktop_exec_argument(executable) + "\n" +
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

// Only keys inside [Desktop Entry] are read, and any other group header ends that group.
// Hidden=true or X-GNOME-Autostart-enabled=false gives false. Anything else, empty text included,
// gives true. Values are compared after trimming spaces and tabs, so "True" does not disable.
bool autostart_entry_enabled(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  bool in_main_group = false;
  while (std::getline(lines, line)) {
    // Dropping a trailing CR lets entries with CRLF line ends match the group header and the
    // values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    const auto eq = line.find('=');
    if (!in_main_group || eq == std::string::npos) continue;
    auto trim = [](std::string t) {
      const auto b = t.find_first_not_of(" \t");
      const auto e = t.find_last_not_of(" \t");
      return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
    };
    const auto key = trim(line.substr(0, eq));
    const auto value = trim(line.substr(eq + 1));
    if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false")) return false;
  }
  return true;
}

std::unique_ptr<Service> make_autostart_service(std::string app_name, std::string identifier) {
  return std::make_unique<AutostartService>(std::move(app_name), std::move(identifier));
}

}  // namespace tn::shell
