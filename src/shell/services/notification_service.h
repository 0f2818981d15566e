// Desktop notifications through libnotify (org.freedesktop.Notifications). Permission follows
// the web view's semantics (see notification_permission.h); notify shows a notification once
// permission is granted and answers an error when the desktop has no notification daemon.
#pragma once

#include <memory>

#include "shell/services/notification_permission.h"
#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_notification_service();

}  // namespace tn::shell
