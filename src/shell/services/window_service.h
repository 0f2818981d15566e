// Window control for the pages: state queries, show/hide, focus, size and position.
#pragma once

#include <memory>

#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_window_service();

}  // namespace tn::shell
