#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>

#include <gtest/gtest.h>

#include "shell/runtime/runtime.h"

namespace tn::shell {
namespace {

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

}  // namespace
}  // namespace tn::shell
