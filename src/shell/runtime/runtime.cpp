#include "shell/runtime/runtime.h"

#include <algorithm>
#include <thread>

namespace tn::shell {

namespace {
// A backstop far above what the program ever runs at once, not a working limit.
constexpr std::size_t kMaxBlockingThreads = 512;
}  // namespace

std::size_t default_worker_threads() { return std::max(2u, std::thread::hardware_concurrency()); }

Runtime::Runtime(std::size_t worker_threads)
    : workers_("tn-worker", worker_threads), blocking_("tn-blocking", kMaxBlockingThreads) {}

}  // namespace tn::shell
