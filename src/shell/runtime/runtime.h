// The asynchronous runtime: workers for short command steps and a blocking pool for device, model,
// network and file work. Neither ever runs on the main thread.
//
// Workers are bounded (one per core, at least two) and must never wait for anything: a task that
// has blocking work hands it to the blocking pool, which grows as needed, and answers from there.
// So no task waits for an unrelated one, and at rest both pools give their threads back.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

#include "shell/runtime/thread_pool.h"

namespace tn::shell {

// Workers for this machine: max(2, cores).
std::size_t default_worker_threads();

class Runtime {
 public:
  explicit Runtime(std::size_t worker_threads = default_worker_threads());

  // Runs a short task on a worker; the caller keeps no handle on it. The task must not block.
  void spawn(std::function<void()> task) { workers_.submit(std::move(task)); }

  // Runs blocking work on the blocking pool at once; the caller keeps no handle on it.
  void spawn_blocking_detached(std::function<void()> work) { blocking_.submit(std::move(work)); }

  // Runs blocking work on the blocking pool at once; the future carries its result or its exception.
  // Waiting for the future blocks: do that only on the blocking pool, never on a worker.
  template <typename F>
  auto spawn_blocking(F&& work) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    blocking_.submit([promise, work = std::forward<F>(work)]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          work();
          promise->set_value();
        } else {
          promise->set_value(work());
        }
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    return future;
  }

 private:
  ThreadPool workers_;
  ThreadPool blocking_;
};

}  // namespace tn::shell
