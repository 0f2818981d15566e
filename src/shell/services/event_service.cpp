/*
 * Checks an event name from a page and passes emits to the shell context, which sends them to
 * every window or to one target window, tagged with the sender's window label. listen and unlisten
 * get only the name check here and then the same null answer as the emits.
 */
#include "shell/services/event_service.h"

#include "shell/shell_context.h"

namespace tn::shell {

namespace {

// Only ASCII letters, digits and - / : _ pass, and an empty name fails, so "app:ready" passes and
// "a b" fails on the space.
bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

class EventService final : public Service {
 public:
  std::string name() const override { return "event"; }

  void call(ShellContext& shell, ServiceCall call) override {
    const auto& args = call.args;
    const std::string event = args.value("event", std::string());
    if (!valid_event_name(event)) {
      return call.responder->error("invalid event name: event names may hold letters, digits, '-', '/', ':' and '_'");
    }
    // A missing payload becomes JSON null, so both emit operations always forward a value.
    const auto payload = args.contains("payload") ? args.at("payload") : nlohmann::json();
    if (call.operation == "emit") {
      shell.emit_event(event, payload, std::nullopt, call.window_label);
    } else if (call.operation == "emit_to") {
      const std::string target = args.value("target", std::string());
      if (target.empty()) return call.responder->error("emit_to needs a target window label");
      shell.emit_event(event, payload, target, call.window_label);
    } else if (call.operation != "listen" && call.operation != "unlisten") {
      return call.responder->error("unknown operation event|" + call.operation);
    }
    call.responder->ok_json(nullptr);
  }
};

}  // namespace

std::unique_ptr<Service> make_event_service() { return std::make_unique<EventService>(); }

}  // namespace tn::shell
