// One connection to a PulseAudio server on its own threaded main loop, with bounded waits.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/expected.h"

namespace tn::system_audio {

struct PulseSinkInfo {
  std::string name;
  std::string monitor_source;
  pa_sample_spec sample_spec{};
  pa_channel_map channel_map{};
};

class PulseContext {
 public:
  // Made only by connect().
  struct Token {};
  PulseContext(Token, std::chrono::milliseconds timeout) : timeout_(timeout) {}

  static Expected<std::shared_ptr<PulseContext>> connect(const std::optional<std::string>& server,
                                                         std::chrono::milliseconds timeout);
  ~PulseContext();
  PulseContext(const PulseContext&) = delete;
  PulseContext& operator=(const PulseContext&) = delete;

  // Holds the main-loop lock; every libpulse call on this connection happens under it.
  class Lock {
   public:
    explicit Lock(PulseContext& context) : loop_(context.loop_) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  bool is_ready();
  pa_context* raw() const { return context_; }
  std::chrono::milliseconds timeout() const { return timeout_; }

  // With the lock held: waits until `done()` or until `timeout` has passed. False on time-out.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // With the lock held: waits for `operation` to finish (or the connection to fail); cancels it on
  // time-out so its callback never runs afterwards. Takes the reference.
  bool wait_operation(pa_operation* operation);
  // Wakes every waiter; call from main-loop callbacks.
  void signal() { pa_threaded_mainloop_signal(loop_, 0); }
  // The text of the connection's last error.
  std::string last_error() const;

  // Requests against the server, each bounded by the reply time-out. Take the lock themselves.
  Expected<std::optional<std::string>> default_sink_name();
  Expected<PulseSinkInfo> sink_info(const std::string& name);

 private:
  std::chrono::milliseconds timeout_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

}  // namespace tn::system_audio
