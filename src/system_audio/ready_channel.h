// A one-shot result from the capture thread to the start that waits for its first open.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace tn::system_audio {

// The device's sample rate, or the first open's error text.
using ReadyMessage = std::variant<std::uint32_t, std::string>;

class ReadyChannel {
 public:
  class Sender;
  class Receiver;
  static std::pair<Sender, Receiver> create();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<ReadyMessage> message_;
  bool sender_gone_ = false;
};

class ReadyChannel::Sender {
 public:
  explicit Sender(std::shared_ptr<ReadyChannel> channel) : channel_(std::move(channel)) {}
  Sender(Sender&&) = default;
  Sender& operator=(Sender&&) = delete;
  Sender(const Sender&) = delete;
  ~Sender() {
    if (!channel_) return;
    {
      std::lock_guard lock(channel_->mutex_);
      channel_->sender_gone_ = true;
    }
    channel_->wake_.notify_all();
  }

  // Sends at most once; later sends are ignored.
  void send(ReadyMessage message) {
    std::lock_guard lock(channel_->mutex_);
    if (!channel_->message_) channel_->message_ = std::move(message);
    channel_->wake_.notify_all();
  }

 private:
  std::shared_ptr<ReadyChannel> channel_;
};

class ReadyChannel::Receiver {
 public:
  explicit Receiver(std::shared_ptr<ReadyChannel> channel) : channel_(std::move(channel)) {}

  // The message, or std::nullopt when `timeout` passed or the sender went away without sending.
  std::optional<ReadyMessage> receive_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(channel_->mutex_);
    channel_->wake_.wait_for(lock, timeout, [&] { return channel_->message_ || channel_->sender_gone_; });
    return channel_->message_;
  }

 private:
  std::shared_ptr<ReadyChannel> channel_;
};

inline std::pair<ReadyChannel::Sender, ReadyChannel::Receiver> ReadyChannel::create() {
  auto channel = std::make_shared<ReadyChannel>();
  return {Sender(channel), Receiver(channel)};
}

}  // namespace tn::system_audio
