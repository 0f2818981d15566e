/*
 * Tests the per-process notification permission. A state starts as kDefault with a null
 * is_granted. request() moves it to kGranted, or to kDenied when settings forbid notifications,
 * after which permission_name reports the new state. notifications_allowed_by_environment reads
 * TN_NOTIFICATIONS.
 */
#include "shell/services/notification_permission.h"

#include <gtest/gtest.h>

namespace tn::shell {
namespace {

TEST(NotificationPermission, DefaultUntilAskedThenGrantedForTheProcess) {
  NotificationPermissionState state;
  EXPECT_EQ(state.state(), NotificationPermission::kDefault);
  // Before any request, is_granted returns a JSON null rather than false.
  EXPECT_TRUE(state.is_granted().is_null());
  EXPECT_EQ(state.request(), NotificationPermission::kGranted);
  EXPECT_EQ(state.is_granted(), true);
  // A second request keeps the granted answer.
  EXPECT_EQ(state.request(), NotificationPermission::kGranted);
  EXPECT_STREQ(permission_name(state.state()), "granted");
}

TEST(NotificationPermission, TurnedOffBySettingsIsDenied) {
  NotificationPermissionState state(/*allowed_by_settings=*/false);
  EXPECT_STREQ(permission_name(state.state()), "default");
  EXPECT_EQ(state.request(), NotificationPermission::kDenied);
  EXPECT_EQ(state.is_granted(), false);
  EXPECT_STREQ(permission_name(state.state()), "denied");
}

TEST(NotificationPermission, EnvironmentSwitch) {
  const std::pair<const char*, bool> cases[] = {
      {"off", false}, {"0", false}, {"false", false}, {"on", true}, {"1", true}};
  for (const auto& [value, allowed] : cases) {
    setenv("TN_NOTIFICATIONS", value, 1);
    EXPECT_EQ(notifications_allowed_by_environment(), allowed) << value;
  }
  // With the variable unset, notifications count as allowed.
  unsetenv("TN_NOTIFICATIONS");
  EXPECT_TRUE(notifications_allowed_by_environment());
}

}  // namespace
}  // namespace tn::shell
