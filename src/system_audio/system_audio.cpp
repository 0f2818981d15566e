/*
 * Starts and stops the one stored capture. start_blocking stops any stored capture, checks the
 * backend's support, then runs the worker on a new thread that shares a stop flag and holds the
 * sending end of a ready channel. It waits up to first_open_timeout for either the device rate or
 * an error text. Only a successful start is stored. A failed or timed-out start is stopped and
 * joined here. The mutex guards only taking or putting the Running; every join happens after it is
 * released.
 */
#include "system_audio/system_audio.h"

#include <pthread.h>

#include <system_error>

#include "system_audio/capture_worker.h"
#include "system_audio/pulse_backend.h"
#include "system_audio/ready_channel.h"

namespace tn::system_audio {

// The flag is raised before the join so the worker's loop can see it and return. A moved-from
// Running has a null flag and an unjoinable thread, so stopping it does nothing.
void Running::stop() {
  if (stop_flag_) stop_flag_->store(true, std::memory_order_release);
  if (capture_thread_.joinable()) capture_thread_.join();
}

SystemAudioState::SystemAudioState() : SystemAudioState(std::make_shared<PulseBackend>()) {}

SystemAudioState::SystemAudioState(std::shared_ptr<LoopbackBackend> backend, CaptureOptions options)
    : backend_(std::move(backend)), options_(std::move(options)) {}

SystemAudioState::~SystemAudioState() { stop_running(*this); }

std::optional<Running> SystemAudioState::take_active() {
  std::lock_guard lock(active_capture_mutex_);
  std::optional<Running> taken;
  if (active_capture_) {
    taken.emplace(std::move(*active_capture_));
    active_capture_.reset();
  }
  return taken;
}

std::optional<Running> SystemAudioState::replace_active(Running running) {
  std::lock_guard lock(active_capture_mutex_);
  std::optional<Running> previous;
  if (active_capture_) {
    previous.emplace(std::move(*active_capture_));
    active_capture_.reset();
  }
  active_capture_.emplace(std::move(running));
  return previous;
}

bool SystemAudioState::has_active() {
  std::lock_guard lock(active_capture_mutex_);
  return active_capture_.has_value();
}

void stop_running(SystemAudioState& state) {
  // Taken out under the lock, joined after it is released.
  if (auto running = state.take_active()) running->stop();
}

Expected<std::uint32_t> start_blocking(SystemAudioState& state, std::shared_ptr<shell::Channel> channel) {
  stop_running(state);

  if (auto supported = state.backend()->check_supported(); !supported) return unexpected(supported.error());

  auto stop_flag = std::make_shared<std::atomic<bool>>(false);
  auto [ready_sender, ready_receiver] = ReadyChannel::create();

  std::thread thread;
  try {
    // By-value captures give the thread its own copies of the backend pointer and the options, so
    // it keeps no reference into state.
    thread = std::thread([channel = std::move(channel), stop_flag, ready_sender = std::move(ready_sender),
                          backend = state.backend(), options = state.options()]() mutable {
      pthread_setname_np(pthread_self(), "system-audio");
      try {
        worker(std::move(channel), std::move(stop_flag), std::move(ready_sender), std::move(backend),
               std::move(options));
      } catch (...) {
        // An unexpected failure ends the capture like a stop; the start sees the thread end.
      }
    });
  } catch (const std::system_error& e) {
    return unexpected(e.code().message());
  }
  Running running(stop_flag, std::move(thread));

  // No value means the wait timed out. Otherwise the value holds either the rate as a uint32 or an
  // error string.
  auto ready = ready_receiver.receive_for(state.options().first_open_timeout);
  if (ready && std::holds_alternative<std::uint32_t>(*ready)) {
    // A start that overlapped this one may have stored its capture meanwhile: keep only ours.
    if (auto previous = state.replace_active(std::move(running))) previous->stop();
    return std::get<std::uint32_t>(*ready);
  }
  // Joining here means a failed start leaves no thread running and stores nothing.
  running.stop();
  if (ready) return unexpected(std::get<std::string>(*ready));
  return unexpected(std::string(kTimedOutOpening));
}

}  // namespace tn::system_audio
