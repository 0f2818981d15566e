#include <glib.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <stdexcept>

#include "proc_self.h"
#include "shell/runtime/runtime.h"

namespace tn::shell {
namespace {

using namespace std::chrono_literals;
using tn::testing::eventually;

// Tasks check in and are held until the test lets them go.
class Gate {
 public:
  void arrive_and_hold() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  // False when fewer than `n` tasks arrived within `limit` (a hang guard).
  bool wait_arrived(int n, std::chrono::seconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return arrived_ >= n; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

using Submit = std::function<void(Runtime&, std::function<void()>)>;

const std::pair<const char*, Submit> kPools[] = {
    {"workers", [](Runtime& r, std::function<void()> task) { r.spawn(std::move(task)); }},
    {"blocking pool", [](Runtime& r, std::function<void()> task) { (void)r.spawn_blocking(std::move(task)); }},
};

TEST(Runtime, BlockingPoolGrowsSoBlockedTasksDoNotStarveOthers) {
  Runtime runtime;
  constexpr int kBlocked = 24;  // more than any fixed pool of cores here
  std::latch all_started(kBlocked);
  std::promise<void> release;
  auto released = release.get_future().share();
  std::vector<std::future<void>> blocked;
  for (int i = 0; i < kBlocked; ++i) {
    blocked.push_back(runtime.spawn_blocking([&all_started, released] {
      all_started.count_down();
      released.wait();
    }));
  }
  all_started.wait();  // would hang if the pool did not grow
  auto extra = runtime.spawn_blocking([] { return 42; });
  EXPECT_EQ(extra.get(), 42);
  release.set_value();
  for (auto& f : blocked) f.get();
}

TEST(Runtime, ExceptionsReachTheFuture) {
  Runtime runtime;
  auto f = runtime.spawn_blocking([]() -> int { throw std::runtime_error("device gone"); });
  EXPECT_THROW(f.get(), std::runtime_error);
}

TEST(Runtime, SpawnedTasksRunOffTheCallingThread) {
  Runtime runtime;
  std::promise<std::thread::id> where;
  runtime.spawn([&where] { where.set_value(std::this_thread::get_id()); });
  EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
}

TEST(Runtime, TwoTasksSubmittedBackToBackWithOneIdleThreadBothStartAtOnce) {
  for (const auto& [pool, submit] : kPools) {
    Gate gate;  // outlives the runtime, which waits for its tasks
    Runtime runtime(2);
    std::promise<long> first;
    submit(runtime, [&first] { first.set_value(static_cast<long>(syscall(SYS_gettid))); });
    const long tid = first.get_future().get();
    // That thread is back waiting for work: the pool has exactly one idle thread.
    ASSERT_TRUE(eventually([tid] { return tn::testing::thread_state(tid) == "S"; })) << pool;

    submit(runtime, [&gate] { gate.arrive_and_hold(); });
    submit(runtime, [&gate] { gate.arrive_and_hold(); });
    const bool both_started = gate.wait_arrived(2);
    gate.open();
    EXPECT_TRUE(both_started) << pool << ": the second task waited for the first";
  }
}

TEST(Runtime, IdleCyclesLeaveThreadsAndMappingsFlat) {
  // GLib keeps up to two idle threads for a while before ending them; here every idle thread ends
  // as soon as GLib lets it go, so that each cycle below ends with all of them gone.
  g_thread_pool_set_max_unused_threads(0);
  g_thread_pool_stop_unused_threads();  // idle threads left by earlier tests
  Runtime runtime(2);
  const std::size_t threads_at_rest = tn::testing::thread_count();

  // One cycle: two tasks at once on each pool, then rest until their threads have ended.
  auto cycle = [&] {
    Gate gate;
    std::vector<std::future<void>> done;
    for (const auto& [pool, submit] : kPools) {
      for (int i = 0; i < 2; ++i) {
        auto finished = std::make_shared<std::promise<void>>();
        done.push_back(finished->get_future());
        submit(runtime, [&gate, finished] {
          gate.arrive_and_hold();
          finished->set_value();
        });
      }
    }
    const bool all_started = gate.wait_arrived(4);
    gate.open();
    for (auto& f : done) f.wait();
    return all_started && eventually([&] { return tn::testing::thread_count() <= threads_at_rest; });
  };

  // The first cycles settle what the C library keeps for later threads (stack and heap caches).
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(cycle()) << "cycle " << i;
  const std::size_t mappings_settled = tn::testing::mapping_count();
  for (int i = 10; i < 200; ++i) ASSERT_TRUE(cycle()) << "cycle " << i << ": idle threads did not end";

  EXPECT_LE(tn::testing::thread_count(), threads_at_rest);
  // An ended thread that was never joined or detached keeps its stack and guard page mapped: two
  // mappings a cycle. Allow a little movement of the heap's own mappings, far below that.
  EXPECT_LE(tn::testing::mapping_count(), mappings_settled + 8);
}

}  // namespace
}  // namespace tn::shell
