// The pages' view of the web views: one per window, labelled like its window.
#pragma once

#include <memory>

#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_webview_service();

}  // namespace tn::shell
