// System-audio capture: what the computer plays, downmixed to mono, resampled to 16 kHz and sent
// to a page in 100 ms chunks. One capture runs at a time; it survives stream failures and changes
// of the default output device by reopening, and ends when stopped or when its page is gone.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/expected.h"
#include "shell/ipc/channel.h"
#include "system_audio/loopback_backend.h"

namespace tn::system_audio {

// One chunk on the page's channel: 1600 mono float32 samples at 16 kHz, little-endian, no header.
inline constexpr std::size_t kChunkSamples = 1600;
inline constexpr std::size_t kChunkBytes = kChunkSamples * 4;

inline constexpr const char* kTimedOutOpening = "Timed out opening the output device";

struct CaptureOptions {
  std::chrono::milliseconds first_open_timeout{10000};
  // Bounds how long a stop waits for the receive loop and paces the device checks.
  std::chrono::milliseconds receive_timeout{100};
  std::chrono::milliseconds device_check_interval{2000};
  std::chrono::milliseconds reopen_delay{2000};
  // Receives each diagnostic line (without the line break); standard error when empty.
  std::function<void(const std::string&)> log_line;
};

// One active capture. Destroying it stops the capture thread and joins it.
class Running {
 public:
  Running(std::shared_ptr<std::atomic<bool>> stop_flag, std::thread capture_thread)
      : stop_flag_(std::move(stop_flag)), capture_thread_(std::move(capture_thread)) {}
  Running(Running&&) = default;
  Running& operator=(Running&&) = delete;
  ~Running() { stop(); }

  // Raises the stop flag and joins the thread.
  void stop();

 private:
  std::shared_ptr<std::atomic<bool>> stop_flag_;
  std::thread capture_thread_;
};

class SystemAudioState {
 public:
  // Captures from the PulseAudio server of the environment.
  SystemAudioState();
  explicit SystemAudioState(std::shared_ptr<LoopbackBackend> backend, CaptureOptions options = {});
  ~SystemAudioState();
  SystemAudioState(const SystemAudioState&) = delete;
  SystemAudioState& operator=(const SystemAudioState&) = delete;

  const std::shared_ptr<LoopbackBackend>& backend() const { return backend_; }
  const CaptureOptions& options() const { return options_; }

  // `active_capture`: locked only to take or put the Running, never while joining a thread.
  std::optional<Running> take_active();
  // Stores `running` and gives back the capture that was stored before, if any.
  std::optional<Running> replace_active(Running running);
  bool has_active();

 private:
  std::shared_ptr<LoopbackBackend> backend_;
  CaptureOptions options_;
  std::mutex active_capture_mutex_;
  std::optional<Running> active_capture_;
};

// Stops any running capture, then starts one that sends its chunks through `channel`. Gives the
// device's sample rate once the device is open, or the error text of the failed start.
Expected<std::uint32_t> start_blocking(SystemAudioState& state, std::shared_ptr<shell::Channel> channel);

// Stops and joins the stored capture, if any.
void stop_running(SystemAudioState& state);

}  // namespace tn::system_audio
