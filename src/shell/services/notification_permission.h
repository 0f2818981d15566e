// Notification permission with the web view's semantics: "default" until a page asks, then the
// answer stays for the life of the process. The desktop has no per-application consent for
// notifications, so asking grants; a deployment may turn notifications off
// (TN_NOTIFICATIONS=off), which makes every request "denied".
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace tn::shell {

enum class NotificationPermission { kDefault, kGranted, kDenied };

const char* permission_name(NotificationPermission permission);

class NotificationPermissionState {
 public:
  explicit NotificationPermissionState(bool allowed_by_settings = true) : allowed_(allowed_by_settings) {}

  NotificationPermission state() const;
  // Asks once; a decided state is kept.
  NotificationPermission request();
  // true, false, or null while undecided.
  nlohmann::json is_granted() const;

 private:
  mutable std::mutex mutex_;
  bool allowed_;
  NotificationPermission state_ = NotificationPermission::kDefault;
};

// TN_NOTIFICATIONS: "off" (or "0", "false") turns notifications off.
bool notifications_allowed_by_environment();

}  // namespace tn::shell
