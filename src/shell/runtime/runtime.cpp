#include "shell/runtime/runtime.h"

#include <algorithm>
#include <thread>

namespace tn::shell {

Runtime::Runtime()
    : workers_("tn-worker", std::max(2u, std::thread::hardware_concurrency())), blocking_("tn-blocking", 512) {}

}  // namespace tn::shell
