#include "shell/runtime/thread_pool.h"

#include <chrono>
#include <cstdio>

#include <pthread.h>

namespace tn::shell {

namespace {
constexpr auto kIdleTimeout = std::chrono::seconds(10);
}

ThreadPool::ThreadPool(std::string name, std::size_t max_threads)
    : name_(std::move(name)), max_threads_(max_threads == 0 ? 1 : max_threads) {}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void ThreadPool::submit(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  if (idle_ == 0 && live_ < max_threads_) {
    ++live_;
    threads_.emplace_back([this] { worker_loop(); });
  } else {
    wake_.notify_one();
  }
}

void ThreadPool::worker_loop() {
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      ++idle_;
      bool woke = wake_.wait_for(lock, kIdleTimeout, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (stopping_ && queue_.empty()) break;
      if (!woke) {
        // Idle too long: this thread ends; its std::thread object stays joinable until the pool goes.
        --live_;
        return;
      }
    }
    auto task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[runtime] task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "[runtime] task failed\n");
    }
    lock.lock();
  }
  --live_;
}

}  // namespace tn::shell
