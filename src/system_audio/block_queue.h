// An unbounded queue of mono blocks from the audio thread to the capture thread. Posting never
// waits; the receiver learns when every sender is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tn::system_audio {

using MonoBlock = std::vector<float>;

class BlockQueue {
 public:
  class Sender;

  enum class Status { kBlock, kTimeout, kDisconnected };
  struct Received {
    Status status;
    MonoBlock block;
  };

  static std::shared_ptr<BlockQueue> create() { return std::make_shared<BlockQueue>(); }

  // Waits up to `timeout` for the next block. kDisconnected once the queue is empty and every
  // Sender is gone.
  Received receive_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, timeout, [&] { return !blocks_.empty() || senders_ == 0; });
    if (!blocks_.empty()) {
      MonoBlock block = std::move(blocks_.front());
      blocks_.pop_front();
      return {Status::kBlock, std::move(block)};
    }
    return {senders_ == 0 ? Status::kDisconnected : Status::kTimeout, {}};
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<MonoBlock> blocks_;
  int senders_ = 0;

  friend class Sender;
};

// The posting side. Copies count as further senders.
class BlockQueue::Sender {
 public:
  explicit Sender(std::shared_ptr<BlockQueue> queue) : queue_(std::move(queue)) { attach(); }
  Sender(const Sender& other) : queue_(other.queue_) { attach(); }
  Sender& operator=(const Sender&) = delete;
  ~Sender() {
    if (!queue_) return;
    {
      std::lock_guard lock(queue_->mutex_);
      --queue_->senders_;
    }
    queue_->wake_.notify_all();
  }

  void post(MonoBlock block) const {
    {
      std::lock_guard lock(queue_->mutex_);
      queue_->blocks_.push_back(std::move(block));
    }
    queue_->wake_.notify_one();
  }

 private:
  void attach() {
    std::lock_guard lock(queue_->mutex_);
    ++queue_->senders_;
  }

  std::shared_ptr<BlockQueue> queue_;
};

}  // namespace tn::system_audio
