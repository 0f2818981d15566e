/*
 * Checks decoding_threads, which picks a decode thread count from the processor count. It also
 * checks PoisonableMutex<T>: lock() returns either a guard to the value or an error string. An
 * exception that escapes while a guard is alive marks the mutex poisoned, and every later lock()
 * fails. A new OfflineWhisper reports nothing loaded.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <variant>

#include "offline_whisper/offline_whisper.h"
#include "offline_whisper/poisonable_mutex.h"

namespace tn::offline_whisper {
namespace {

TEST(DecodingThreads, LeavesOneProcessorFreeWithinOneToEight) {
  struct Case {
    unsigned processors;
    int threads;
  };
  // The count is processors minus one, clamped to 1..8: 4 gives 3 and 9 gives 8. A count of 0,
  // meaning unknown, gives 3 instead.
  for (const Case& c : {Case{0, 3}, Case{1, 1}, Case{2, 1}, Case{4, 3}, Case{8, 7}, Case{9, 8}, Case{64, 8}}) {
    EXPECT_EQ(decoding_threads(c.processors), c.threads) << c.processors;
  }
}

TEST(PoisonableMutex, HoldersThatLeaveNormallyKeepItUsable) {
  PoisonableMutex<int> m(1);
  {
    auto guard = m.lock();
    ASSERT_TRUE(guard.has_value());
    **guard = 2;
  }
  // The value written through the first guard is still there after it is released, and normal
  // release does not poison the mutex.
  auto again = m.lock();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(**again, 2);
  EXPECT_FALSE(m.is_poisoned());
}

TEST(PoisonableMutex, AnExceptionInsidePoisonsItForGood) {
  PoisonableMutex<std::monostate> m;
  // The guard is destroyed during stack unwinding inside EXPECT_THROW, and that exception exit is
  // what poisons the mutex.
  EXPECT_THROW(
      {
        auto guard = m.lock();
        throw std::runtime_error("failed inside");
      },
      std::runtime_error);
  EXPECT_TRUE(m.is_poisoned());
  // Checked twice to show that a failed lock() does not clear the poison.
  for (int i = 0; i < 2; ++i) {
    auto guard = m.lock();
    ASSERT_FALSE(guard.has_value());
    EXPECT_EQ(guard.error(), "poisoned lock: another task failed inside");
  }
}

TEST(OfflineWhisper, StartsWithNothingLoaded) {
  OfflineWhisper whisper;
  EXPECT_FALSE(whisper.is_loaded());
}

}  // namespace
}  // namespace tn::offline_whisper
