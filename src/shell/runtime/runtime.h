// The asynchronous runtime: workers for command tasks and a blocking pool for device, model and
// file work. Neither ever runs on the main thread.
#pragma once

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

#include "shell/runtime/thread_pool.h"

namespace tn::shell {

class Runtime {
 public:
  Runtime();

  // Runs a task on a worker; the caller keeps no handle on it.
  void spawn(std::function<void()> task) { workers_.submit(std::move(task)); }

  // Runs blocking work on the blocking pool; the future carries its result or its exception.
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
