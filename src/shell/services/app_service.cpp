/*
 * Answers the pages' "app" service calls by matching the operation name against each known one in
 * turn. Each match answers once through the call's responder, mostly with fields of the shell's
 * configuration, and an unknown name gets an error.
 */
#include "shell/services/app_service.h"

#include <cstdlib>

#include "config/app_config.h"
#include "shell/shell_context.h"

namespace tn::shell {

namespace {

using nlohmann::json;

// The shell is built together with the program and carries its version.
constexpr const char* kShellVersion = "1.0.2";

json icon_json(const config::WindowIcon& icon) {
  // An icon without pixel data is reported as null, not as a zero-sized icon.
  if (icon.rgba.empty()) return nullptr;
  return {{"width", icon.width}, {"height", icon.height}, {"rgba", icon.rgba}};
}

class AppService final : public Service {
 public:
  std::string name() const override { return "app"; }

  // Every branch returns straight after the responder's call, so exactly one answer is sent per
  // call.
  void call(ShellContext& shell, ServiceCall call) override {
    const auto& c = shell.config();
    const auto& op = call.operation;
    if (op == "name") return call.responder->ok_json(c.product_name);
    if (op == "version") return call.responder->ok_json(c.version);
    if (op == "identifier") return call.responder->ok_json(c.identifier);
    if (op == "default_window_icon") return call.responder->ok_json(icon_json(c.default_window_icon));
    if (op == "shell_version") return call.responder->ok_json(kShellVersion);
    if (op == "supports_multiple_windows") return call.responder->ok_json(true);
    if (op == "bundle_type") {
      const char* appimage = std::getenv("APPIMAGE");
      // The AppImage bundle type is taken from a non-empty APPIMAGE variable in the shell's
      // environment; otherwise the answer is null.
      return call.responder->ok_json(appimage != nullptr && *appimage != '\0' ? json("AppImage") : json(nullptr));
    }
    // Listener calls are acknowledged with null, so pages that register listeners do not fail.
    if (op == "register_listener" || op == "remove_listener") return call.responder->ok_json(nullptr);
    call.responder->error("unknown operation app|" + op);
  }
};

}  // namespace

std::unique_ptr<Service> make_app_service() { return std::make_unique<AppService>(); }

}  // namespace tn::shell
