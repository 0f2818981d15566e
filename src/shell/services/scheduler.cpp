#include "shell/services/scheduler.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace tn::settings {
namespace {

using Clock = std::chrono::steady_clock;

// Shared with the thread, so the thread may outlive the scheduler object (see the destructor).
struct SchedulerState {
  std::mutex mutex;
  std::condition_variable wake;
  std::map<std::pair<Clock::time_point, Scheduler::TaskId>, std::function<void()>> tasks;
  Scheduler::TaskId last_id = 0;
  bool stopping = false;
};

void run_due_tasks(const std::shared_ptr<SchedulerState>& state) {
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    if (state->tasks.empty()) {
      state->wake.wait(lock);
      continue;
    }
    auto first = state->tasks.begin();
    if (first->first.first > Clock::now()) {
      state->wake.wait_until(lock, first->first.first);
      continue;
    }
    auto task = std::move(first->second);
    state->tasks.erase(first);
    lock.unlock();
    task();
    task = nullptr;  // release what the task holds before taking the lock again
    lock.lock();
  }
}

class ThreadScheduler final : public Scheduler {
 public:
  ThreadScheduler() : state_(std::make_shared<SchedulerState>()), thread_(run_due_tasks, state_) {}

  ~ThreadScheduler() override {
    {
      std::lock_guard lock(state_->mutex);
      state_->stopping = true;
      state_->tasks.clear();
    }
    state_->wake.notify_all();
    // The last holder may let go from inside a task (a store released at the end of its own save);
    // joining ourselves would deadlock, so the thread then finishes on its own with the shared state.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }

  TaskId schedule_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    std::lock_guard lock(state_->mutex);
    const TaskId id = ++state_->last_id;
    state_->tasks.emplace(std::make_pair(Clock::now() + delay, id), std::move(task));
    state_->wake.notify_all();
    return id;
  }

  void cancel(TaskId id) override {
    std::lock_guard lock(state_->mutex);
    for (auto it = state_->tasks.begin(); it != state_->tasks.end(); ++it) {
      if (it->first.second == id) {
        state_->tasks.erase(it);
        return;
      }
    }
  }

 private:
  std::shared_ptr<SchedulerState> state_;
  std::thread thread_;
};

}  // namespace

std::shared_ptr<Scheduler> make_thread_scheduler() { return std::make_shared<ThreadScheduler>(); }

}  // namespace tn::settings
