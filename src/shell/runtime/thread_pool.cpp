#include "shell/runtime/thread_pool.h"

#include <glib.h>

#include <cstdio>
#include <exception>
#include <memory>

namespace tn::shell {

namespace {

using Task = std::function<void()>;

void report(const std::string& pool, const char* what, const char* why) {
  std::fprintf(stderr, "[runtime] %s: %s%s\n", pool.c_str(), what, why);
}

void run_task(gpointer task, gpointer pool) {
  std::unique_ptr<Task> owned(static_cast<Task*>(task));
  try {
    (*owned)();
  } catch (const std::exception& e) {
    report(static_cast<ThreadPool*>(pool)->name(), "task failed: ", e.what());
  } catch (...) {
    report(static_cast<ThreadPool*>(pool)->name(), "task failed", "");
  }
}

}  // namespace

ThreadPool::ThreadPool(std::string name, std::optional<std::size_t> max_threads) : name_(std::move(name)) {
  const gint bound = max_threads ? static_cast<gint>(*max_threads == 0 ? 1 : *max_threads) : -1;
  GError* error = nullptr;
  // Not exclusive: no thread is made before it is needed, and idle threads go back to GLib, which
  // ends them when they have been idle for a while.
  pool_ = g_thread_pool_new(run_task, this, bound, FALSE, &error);
  if (error != nullptr) {
    // A shared pool makes no thread here, so this does not happen; the tasks would wait in the queue.
    report(name_, "could not create the pool: ", error->message);
    g_error_free(error);
  }
}

ThreadPool::~ThreadPool() {
  if (pool_ != nullptr) g_thread_pool_free(pool_, FALSE, TRUE);
}

void ThreadPool::submit(Task task) {
  auto boxed = std::make_unique<Task>(std::move(task));
  GError* error = nullptr;
  // GLib counts the threads that are waiting for work against the tasks queued, so a thread woken
  // for one task is never taken for another: a second task gets a thread of its own.
  g_thread_pool_push(pool_, boxed.release(), &error);
  if (error != nullptr) {
    // The task is queued all the same and runs when a thread of the pool is free.
    report(name_, "could not start a thread: ", error->message);
    g_error_free(error);
  }
}

}  // namespace tn::shell
