// Events between pages: emit to every window or to one, listen and unlisten.
#pragma once

#include <memory>

#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_event_service();

}  // namespace tn::shell
