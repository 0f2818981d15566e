// A mutex over a value that remembers when a holder left by an exception, so that later holders
// learn the value may be half-updated instead of using it blindly.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "common/expected.h"

namespace tn::offline_whisper {

inline constexpr const char* kPoisonedLockError = "poisoned lock: another task failed inside";

template <typename T>
class PoisonableMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_at_lock_(other.exceptions_at_lock_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    ~Guard() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_at_lock_) {
        owner_->poisoned_.store(true);
      }
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class PoisonableMutex;
    explicit Guard(PoisonableMutex& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_at_lock_(std::uncaught_exceptions()) {}

    PoisonableMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_lock_;
  };

  PoisonableMutex() = default;
  explicit PoisonableMutex(T value) : value_(std::move(value)) {}

  // Waits for the mutex. A poisoned mutex answers the poisoned-lock error (and is released at once).
  Expected<Guard> lock() {
    waiting_.fetch_add(1);
    Guard guard(*this);
    waiting_.fetch_sub(1);
    if (poisoned_.load()) return unexpected(std::string(kPoisonedLockError));
    return Expected<Guard>(std::move(guard));
  }

  bool is_poisoned() const { return poisoned_.load(); }
  // How many callers of lock() are waiting for the mutex right now.
  int waiting() const { return waiting_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  std::atomic<int> waiting_{0};
  T value_{};
};

}  // namespace tn::offline_whisper
