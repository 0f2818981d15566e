/*
 * Answers the "updater" calls without ever updating. The settings are checked once at
 * construction. After that, every known operation fails, saying either that updates are not
 * configured or that the package manager updates the program, and unknown operations fail with
 * their name.
 */
#include "shell/services/updater_service.h"

#include "shell/shell_context.h"

namespace tn::shell {

namespace {

using nlohmann::json;

bool has_text(const json& value) { return value.is_string() && !value.get<std::string>().empty(); }

// Needs a non-empty "endpoints" array whose entries are all non-empty strings, plus a non-empty
// "pubkey" string. For example, {"endpoints":[""],"pubkey":"k"} fails because of the empty entry.
bool configured(const json& settings) {
  if (!settings.is_object()) return false;
  auto endpoints = settings.find("endpoints");
  auto key = settings.find("pubkey");
  if (endpoints == settings.end() || !endpoints->is_array() || endpoints->empty()) return false;
  for (const auto& e : *endpoints) {
    if (!has_text(e)) return false;
  }
  return key != settings.end() && has_text(*key);
}

class UpdaterService final : public Service {
 public:
  explicit UpdaterService(json settings) : configured_(configured(settings)) {}

  std::string name() const override { return "updater"; }

  void call(ShellContext&, ServiceCall call) override {
    const auto& op = call.operation;
    if (op != "check" && op != "download" && op != "install" && op != "download_and_install") {
      return call.responder->error("unknown operation updater|" + op);
    }
    if (!configured_) {
      return call.responder->error("updater." + op +
                                   ": updates are not configured (no update endpoint or no update public key is set)");
    }
    // Even when configured, the call fails; no operation is ever carried out.
    call.responder->error("updater." + op +
                          ": this installation is updated by the system's package manager, not by the program");
  }

 private:
  const bool configured_;
};

}  // namespace

std::unique_ptr<Service> make_updater_service(json settings) {
  return std::make_unique<UpdaterService>(std::move(settings));
}

}  // namespace tn::shell
