// The "app" shell service: what the pages may know about the application.
//
// Operations: name, version, identifier → string; default_window_icon → {width, height, rgba:number[]}
// or null; shell_version → string; bundle_type → string | null; supports_multiple_windows → true;
// register_listener / remove_listener → null (this desktop sends no application events).
#pragma once

#include <memory>

#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_app_service();

}  // namespace tn::shell
