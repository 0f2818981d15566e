// A pool of threads on GLib's thread pool: threads are made when every one is busy (up to a bound,
// or without one), shared with GLib's other pools while idle, and end on their own after a while at
// rest; GLib detaches them, so nothing of an ended thread stays behind.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

typedef struct _GThreadPool GThreadPool;  // GLib's, as <glib.h> declares it

namespace tn::shell {

class ThreadPool {
 public:
  // `max_threads`: how many tasks may run at once; none for no bound.
  ThreadPool(std::string name, std::optional<std::size_t> max_threads);
  // Runs every task already submitted, then ends.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues the task; it starts at once when fewer than the bound are running.
  void submit(std::function<void()> task);

  const std::string& name() const { return name_; }

 private:
  std::string name_;
  GThreadPool* pool_ = nullptr;
};

}  // namespace tn::shell
