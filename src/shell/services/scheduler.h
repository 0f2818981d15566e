// Delayed tasks for debounced work such as the settings store's automatic save.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tn::settings {

class Scheduler {
 public:
  using TaskId = std::uint64_t;
  virtual ~Scheduler() = default;
  // Runs `task` once, `delay` from now, on the scheduler's own thread.
  virtual TaskId schedule_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Drops a task that has not started; a no-op for one that ran or is running.
  virtual void cancel(TaskId id) = 0;
};

// A scheduler with one thread of its own that runs due tasks in order of their due time. Tasks still
// waiting when it is destroyed are dropped.
std::shared_ptr<Scheduler> make_thread_scheduler();

}  // namespace tn::settings
