/*
 * Keeps the latest URL-scheme links given to the program and serves them as the "deep-link"
 * service. The constructor takes links from the first start's arguments. handle_arguments replaces
 * them with links from a later start and emits an event carrying them. get_current reads them
 * under the same mutex. on_ready registers the program as the handler of its schemes on the
 * blocking pool, and failures are only logged to stderr.
 */
#include "shell/services/deep_link_service.h"

#include <cstdio>
#include <filesystem>

#include "config/app_config.h"
#include "shell/services/deep_link_registration.h"
#include "shell/shell_context.h"

#include <mutex>
#include <optional>

namespace tn::shell {

namespace {

// Case folding covers ASCII letters only; other bytes must match exactly.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Any byte below 0x20 or 0x7f rejects the argument, so a link containing a tab or newline is
// dropped.
bool has_control_characters(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

class DeepLinkServiceImpl final : public DeepLinkService {
 public:
  DeepLinkServiceImpl(std::vector<std::string> schemes, const std::vector<std::string>& first_start_args)
      : schemes_(std::move(schemes)) {
    auto links = deep_links_in(first_start_args, schemes_);
    // With no links, current_ stays empty, and get_current answers null rather than an empty list.
    if (!links.empty()) current_ = std::move(links);
  }

  std::string name() const override { return "deep-link"; }

  // The desktop learns which program opens the schemes' links (off the main thread: file and
  // D-Bus-free GIO work that must not delay the first paint).
  void on_ready(ShellContext& shell) override {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without the executable's path nothing is registered and nothing is reported.
    if (ec) return;
    SchemeRegistration registration{shell.config().identifier, shell.config().product_name, exe, schemes_};
    shell.runtime().spawn_blocking([registration] {
      if (auto done = register_scheme_handler(registration); !done) {
        std::fprintf(stderr, "[deep-link] %s\n", done.error().c_str());
      }
    });
  }

  void call(ShellContext&, ServiceCall call) override {
    if (call.operation != "get_current") return call.responder->error("unknown operation deep-link|" + call.operation);
    std::lock_guard lock(mutex_);
    if (!current_) return call.responder->ok_json(nullptr);
    call.responder->ok_json(*current_);
  }

  void handle_arguments(ShellContext& shell, const std::vector<std::string>& args) override {
    auto links = deep_links_in(args, schemes_);
    if (links.empty()) return;
    {
      std::lock_guard lock(mutex_);
      // New links replace the earlier ones instead of being added to them.
      current_ = links;
    }
    // The event is sent after the lock is released, with the same list that was stored.
    shell.emit_event(kDeepLinkEvent, links);
  }

 private:
  const std::vector<std::string> schemes_;
  std::mutex mutex_;
  std::optional<std::vector<std::string>> current_;
};

}  // namespace

// Only the text before the first colon is compared. Example: args {"prog", "TN:x?id=1", ":y"} with
// schemes {"tn"} give {"TN:x?id=1"}. "prog" has no colon, and ":y" has an empty scheme.
std::vector<std::string> deep_links_in(const std::vector<std::string>& args, const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  for (const auto& arg : args) {
    const auto colon = arg.find(':');
    if (colon == std::string::npos || colon == 0 || has_control_characters(arg)) continue;
    const std::string_view scheme(arg.data(), colon);
    for (const auto& s : schemes) {
      if (iequals(scheme, s)) {
        links.push_back(arg);
        break;
      }
    }
  }
  return links;
}

std::unique_ptr<DeepLinkService> make_deep_link_service(std::vector<std::string> schemes,
                                                        const std::vector<std::string>& first_start_args) {
  return std::make_unique<DeepLinkServiceImpl>(std::move(schemes), first_start_args);
}

}  // namespace tn::shell
