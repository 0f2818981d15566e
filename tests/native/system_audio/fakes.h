// Test doubles for the capture: a scriptable audio layer, a page channel and a log recorder.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/ipc/channel.h"
#include "system_audio/loopback_backend.h"
#include "system_audio/system_audio.h"

namespace tn::system_audio::testing {

using namespace std::chrono_literals;

// Waits on a condition with a deadline; the predicate runs under `mutex`.
template <typename Pred>
bool wait_on(std::mutex& mutex, std::condition_variable& cv, std::chrono::milliseconds timeout, Pred pred) {
  std::unique_lock lock(mutex);
  // wait_for with a predicate rechecks after spurious wakeups; the result is the predicate's last
  // value, so false means the deadline passed.
  return cv.wait_for(lock, timeout, pred);
}

// One scripted device; the defaults give a working stereo 48 kHz F32 device. Opening copies it
// into the FakeOutputDevice, so a later set_default does not change a device that is already open.
struct FakeDevice {
  std::optional<std::string> id = "fake-speakers";
  StreamConfig config{2, 48000, SampleFormat::kF32};
  std::string build_error;  // non-empty: building the stream fails with it
  std::string play_error;   // non-empty: starting the stream fails with it
  // Slept in default_output_device outside the backend lock, so only the opening thread is slowed.
  std::chrono::milliseconds open_delay{0};
};

// Every piece of shared state is guarded by mutex_, and changed_ is notified when a stream is
// built, played or destroyed. Streams are keyed by ever-growing integers, so the map's last entry
// is always the newest live stream.
class FakeBackend : public LoopbackBackend {
 public:
  void set_supported(Status status) {
    std::lock_guard lock(mutex_);
    supported_ = std::move(status);
  }
  // std::nullopt: no default output device.
  void set_default(std::optional<FakeDevice> device) {
    std::lock_guard lock(mutex_);
    default_ = std::move(device);
  }

  Status check_supported() override {
    std::lock_guard lock(mutex_);
    return supported_;
  }

  // Defined after FakeOutputDevice, whose complete type it needs.
  Expected<std::unique_ptr<OutputDevice>> default_output_device() override;

  std::optional<std::string> default_output_id() override {
    std::lock_guard lock(mutex_);
    if (!default_) return std::nullopt;
    // A device can exist and still have no id, which also gives nullopt here.
    return default_->id;
  }

  // Delivers interleaved samples of type T to the newest live stream, as its audio thread would.
  template <typename T>
  bool push(const std::vector<T>& interleaved) {
    std::lock_guard lock(mutex_);
    // False when there is no stream or its data callback was dropped, so a test can tell that
    // nothing was delivered. The callback runs with mutex_ held, so it must not call back into
    // this backend.
    if (streams_.empty() || !streams_.rbegin()->second.on_data) return false;
    // The samples are handed over as raw bytes in the machine's own layout, as a device buffer
    // would be.
    streams_.rbegin()->second.on_data(std::span<const std::byte>(reinterpret_cast<const std::byte*>(interleaved.data()),
                                                                 interleaved.size() * sizeof(T)));
    return true;
  }
  // Fires the newest live stream's error callback.
  bool fail_stream(const std::string& error) {
    std::lock_guard lock(mutex_);
    if (streams_.empty()) return false;
    // Also runs under mutex_; on_error must not call back into the backend.
    streams_.rbegin()->second.on_error(error);
    return true;
  }
  // The newest live stream lets go of its data callback (and so of the queue's sending side).
  void drop_data_callback() {
    // The moved-out callback lives in this local until the function returns, so whatever its
    // destruction releases, such as the queue's sender, runs after the lock is gone.
    DataCallback dropped;
    {
      std::lock_guard lock(mutex_);
      if (streams_.empty()) return;
      dropped = std::move(streams_.rbegin()->second.on_data);
      // Set explicitly, since a moved-from std::function's state is unspecified; push then returns
      // false for this stream.
      streams_.rbegin()->second.on_data = nullptr;
    }
  }

  int live_streams() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(streams_.size());
  }
  int opens() {
    std::lock_guard lock(mutex_);
    return opens_;
  }
  bool wait_for_opens(int n, std::chrono::milliseconds timeout = 5s) {
    // Needs both the count of successful plays and a stream that is still live.
    return wait_on(mutex_, changed_, timeout, [&] { return opens_ >= n && !streams_.empty(); });
  }
  bool wait_for_live_streams(int n, std::chrono::milliseconds timeout = 5s) {
    // Exact equality, so this also serves to wait for streams to go away.
    return wait_on(mutex_, changed_, timeout, [&] { return static_cast<int>(streams_.size()) == n; });
  }

 private:
  friend class FakeOutputDevice;
  friend class FakeStream;

  struct StreamSlot {
    DataCallback on_data;
    ErrorCallback on_error;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  Status supported_;
  std::optional<FakeDevice> default_ = FakeDevice{};
  // An ordered map, so rbegin() is the highest key, which is the newest stream.
  std::map<int, StreamSlot> streams_;
  int next_stream_ = 0;
  // Counts successful play() calls, not builds; a play that fails with play_error is not counted.
  int opens_ = 0;
};

// Holds only its key. Destroying the stream removes its slot, which is how live_streams() sees a
// capture end.
class FakeStream : public InputStream {
 public:
  FakeStream(FakeBackend& backend, int key, std::string play_error)
      : backend_(backend), key_(key), play_error_(std::move(play_error)) {}
  ~FakeStream() override {
    // The slot's callbacks are moved into this holder and destroyed after the lock scope closes,
    // so their teardown never runs under mutex_.
    StreamSlotHolder dropped;
    {
      std::lock_guard lock(backend_.mutex_);
      auto it = backend_.streams_.find(key_);
      if (it != backend_.streams_.end()) {
        dropped.slot = std::move(it->second);
        backend_.streams_.erase(it);
      }
    }
    // Wakes wait_for_live_streams and wait_for_opens after the removal.
    backend_.changed_.notify_all();
  }
  Status play() override {
    // A failing play is reported before opens_ is touched; the stream stays registered until it is
    // destroyed.
    if (!play_error_.empty()) return unexpected(play_error_);
    std::lock_guard lock(backend_.mutex_);
    ++backend_.opens_;
    backend_.changed_.notify_all();
    return {};
  }

 private:
  struct StreamSlotHolder {
    FakeBackend::StreamSlot slot;
  };
  FakeBackend& backend_;
  int key_;
  std::string play_error_;
};

class FakeOutputDevice : public OutputDevice {
 public:
  FakeOutputDevice(FakeBackend& backend, FakeDevice device) : backend_(backend), device_(std::move(device)) {}
  Expected<std::string> id() override {
    // A device scripted without an id answers this fixed error.
    if (!device_.id) return unexpected(std::string("no identifier"));
    return *device_.id;
  }
  Expected<StreamConfig> default_output_config() override { return device_.config; }
  // The requested config is ignored; the stream always carries the device's own config.
  Expected<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig&, DataCallback on_data,
                                                            ErrorCallback on_error) override {
    // A scripted build error returns before any slot is registered, so no live stream appears.
    if (!device_.build_error.empty()) return unexpected(device_.build_error);
    int key;
    {
      std::lock_guard lock(backend_.mutex_);
      // Keys are never reused, even after streams are erased.
      key = backend_.next_stream_++;
      backend_.streams_[key] = FakeBackend::StreamSlot{std::move(on_data), std::move(on_error)};
    }
    backend_.changed_.notify_all();
    return std::unique_ptr<InputStream>(std::make_unique<FakeStream>(backend_, key, device_.play_error));
  }

 private:
  FakeBackend& backend_;
  FakeDevice device_;
};

inline Expected<std::unique_ptr<OutputDevice>> FakeBackend::default_output_device() {
  std::optional<FakeDevice> device;
  {
    std::lock_guard lock(mutex_);
    // The script is copied under the lock, so the optional open_delay below sleeps without
    // blocking the other methods.
    device = default_;
  }
  // kNoOutputDevice is the text the command test expects from start: "No output device".
  if (!device) return unexpected(std::string(kNoOutputDevice));
  if (device->open_delay.count() > 0) std::this_thread::sleep_for(device->open_delay);
  return std::unique_ptr<OutputDevice>(std::make_unique<FakeOutputDevice>(*this, *device));
}

// A page channel that records its byte messages; close() makes it behave like a page that went away.
class FakeChannel : public shell::Channel {
 public:
  std::uint64_t id() const override { return 7; }
  bool send_bytes(std::vector<std::uint8_t> bytes) override {
    {
      std::lock_guard lock(mutex_);
      // Once closed, sends are refused and nothing is recorded, as with a page that went away.
      if (!open_) return false;
      messages_.push_back(std::move(bytes));
      // The message that reaches the limit is still accepted: with close_after(2) the second send
      // returns true and is stored, and the third returns false.
      if (close_after_ && messages_.size() >= *close_after_) open_ = false;
    }
    changed_.notify_all();
    return true;
  }
  // JSON messages are not recorded; only the open state is reported.
  bool send_json(nlohmann::json) override { return is_open(); }
  bool is_open() const override {
    std::lock_guard lock(mutex_);
    return open_;
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  // The page goes away after `n` messages.
  void close_after(std::size_t n) {
    std::lock_guard lock(mutex_);
    close_after_ = n;
  }
  std::vector<std::vector<std::uint8_t>> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }
  bool wait_for_messages(std::size_t n, std::chrono::milliseconds timeout = 5s) {
    return wait_on(mutex_, changed_, timeout, [&] { return messages_.size() >= n; });
  }
  // All received samples in order.
  std::vector<float> samples() const {
    std::lock_guard lock(mutex_);
    std::vector<float> out;
    for (const auto& m : messages_) {
      // Each message is read as little-endian 32-bit floats, four bytes at a time, and a tail
      // shorter than four bytes is skipped. For example, bytes 00 00 80 3F form 0x3F800000, which
      // is 1.0f.
      for (std::size_t i = 0; i + 4 <= m.size(); i += 4) {
        const std::uint32_t bits = static_cast<std::uint32_t>(m[i]) | (static_cast<std::uint32_t>(m[i + 1]) << 8) |
                                   (static_cast<std::uint32_t>(m[i + 2]) << 16) |
                                   (static_cast<std::uint32_t>(m[i + 3]) << 24);
        float f;
        // memcpy copies the bit pattern into a float without breaking aliasing rules.
        std::memcpy(&f, &bits, 4);
        out.push_back(f);
      }
    }
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::uint8_t>> messages_;
  std::optional<std::size_t> close_after_;
  bool open_ = true;
};

// Collects the capture's diagnostic lines (and still prints them).
class LogRecorder {
 public:
  std::function<void(const std::string&)> sink() {
    // The lambda captures this, so the recorder must outlive whatever holds the sink.
    return [this](const std::string& line) {
      std::fprintf(stderr, "%s\n", line.c_str());
      {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
      }
      changed_.notify_all();
    };
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Counts exact matches only; wait_for_prefix matches by prefix.
  int count(const std::string& line) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& l : lines_) n += l == line ? 1 : 0;
    return n;
  }
  // Waits until `line` has been logged `times` times in all.
  bool wait_for(const std::string& line, int times = 1, std::chrono::milliseconds timeout = 5s) {
    return wait_on(mutex_, changed_, timeout, [&] {
      int n = 0;
      for (const auto& l : lines_) n += l == line ? 1 : 0;
      return n >= times;
    });
  }
  // Waits for a line that starts with `prefix`; gives it.
  std::optional<std::string> wait_for_prefix(const std::string& prefix, std::size_t from = 0,
                                             std::chrono::milliseconds timeout = 5s) {
    std::optional<std::string> found;
    wait_on(mutex_, changed_, timeout, [&] {
      for (std::size_t i = from; i < lines_.size(); ++i) {
        // rfind from position 0 returns 0 only when the line starts with prefix. The search begins
        // at from, so a caller can pass an earlier size() to ignore lines logged before some
        // event; found stays nullopt on timeout.
        if (lines_[i].rfind(prefix, 0) == 0) {
          found = lines_[i];
          return true;
        }
      }
      return false;
    });
    return found;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

}  // namespace tn::system_audio::testing
