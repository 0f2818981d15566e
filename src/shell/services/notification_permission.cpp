/*
 * Keeps the process's notification permission and reads the environment setting that can forbid
 * it. The state starts as default; the first request fixes it to granted or denied according to
 * allowed_, and later requests return the kept answer. A mutex guards state_ so callers on
 * different threads see one decision.
 */
#include "shell/services/notification_permission.h"

#include <cstdlib>
#include <cstring>

namespace tn::shell {

const char* permission_name(NotificationPermission permission) {
  switch (permission) {
    case NotificationPermission::kGranted:
      return "granted";
    case NotificationPermission::kDenied:
      return "denied";
    case NotificationPermission::kDefault:
      return "default";
  }
  // Reached only if permission holds a value outside the three enumerators.
  return "default";
}

NotificationPermission NotificationPermissionState::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

NotificationPermission NotificationPermissionState::request() {
  std::lock_guard lock(mutex_);
  if (state_ == NotificationPermission::kDefault) {
    state_ = allowed_ ? NotificationPermission::kGranted : NotificationPermission::kDenied;
  }
  return state_;
}

nlohmann::json NotificationPermissionState::is_granted() const {
  const auto s = state();
  if (s == NotificationPermission::kDefault) return nullptr;
  return s == NotificationPermission::kGranted;
}

bool notifications_allowed_by_environment() {
  const char* value = std::getenv("TN_NOTIFICATIONS");
  if (value == nullptr) return true;
  // Only these three exact, case-sensitive values turn notifications off; for example, "OFF"
  // leaves them on.
  return std::strcmp(value, "off") != 0 && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
}

}  // namespace tn::shell
