// What services and hooks reach of the running shell.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"

namespace tn::config {
struct AppConfig;
}

namespace tn::shell {

class Service;

class ShellContext : public AppHandle {
 public:
  virtual const config::AppConfig& config() const = 0;

  // Runs fn on the main loop (at once when already on the main thread and `allow_inline`).
  virtual void post_to_main(std::function<void()> fn) = 0;

  // Delivers an event to the listeners of every window, or of the window `target_label` only.
  // `source` is the label of the emitting window, or "native" for the shell's own events.
  virtual void emit_event(const std::string& event, const nlohmann::json& payload,
                          const std::optional<std::string>& target_label = std::nullopt,
                          const std::string& source = "native") = 0;

  virtual std::vector<std::string> window_labels() const = 0;

  // A registered service by name, or nullptr.
  virtual Service* service(const std::string& name) = 0;

  // Ends the process after giving services their exit handling.
  virtual void exit(int code) = 0;

  // Holds the pages' requests back (they wait, in order) until the returned handle goes, from any
  // thread; for start-up work that must finish before any request is answered but must not block
  // the main thread. Call on the main thread. A shell without pages holds nothing (empty handle).
  virtual std::shared_ptr<void> hold_requests() { return nullptr; }
};

}  // namespace tn::shell
