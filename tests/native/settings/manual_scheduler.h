// A scheduler for tests: time moves only when the test calls advance(), and due tasks run on the
// test's thread, so debounce timing is exact.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "shell/services/scheduler.h"

namespace tn::settings::testing {

class ManualScheduler final : public Scheduler {
 public:
  TaskId schedule_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    const TaskId id = ++last_id_;
    tasks_.emplace(std::make_pair(now_ + delay, id), std::move(task));
    return id;
  }

  void cancel(TaskId id) override {
    std::lock_guard lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
      if (it->first.second == id) {
        tasks_.erase(it);
        return;
      }
    }
  }

  // Moves time forward, running every task that falls due on the way, in due order.
  void advance(std::chrono::milliseconds by) {
    std::unique_lock lock(mutex_);
    const auto until = now_ + by;
    while (!tasks_.empty() && tasks_.begin()->first.first <= until) {
      auto first = tasks_.begin();
      now_ = first->first.first;
      auto task = std::move(first->second);
      tasks_.erase(first);
      lock.unlock();
      task();
      lock.lock();
    }
    now_ = until;
  }

  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::chrono::milliseconds now_{0};
  std::map<std::pair<std::chrono::milliseconds, TaskId>, std::function<void()>> tasks_;
  TaskId last_id_ = 0;
};

}  // namespace tn::settings::testing
