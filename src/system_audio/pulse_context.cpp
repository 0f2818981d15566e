/*
 * Runs one libpulse connection on a threaded main loop and turns its asynchronous replies into
 * bounded, blocking calls. connect builds the loop and the context, starts the loop, then waits
 * under the lock for the context to settle. Each request starts an operation whose callback fills
 * a Reply on the caller's stack and signals the loop. wait_operation then blocks in wait_until,
 * whose timer alarm bounds the wait, and cancels the operation if it is still running.
 */
#include "system_audio/pulse_context.h"

#include <pulse/rtclock.h>

namespace tn::system_audio {

namespace {

// This is the timer callback of wait_until: it wakes the waiter at the deadline so the time-out is
// noticed.
void signal_loop(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

// Waking the waiters on each state change lets connect's wait see READY or a failure.
void on_context_state(pa_context*, void* userdata) { static_cast<PulseContext*>(userdata)->signal(); }

// The connection cannot recover from these states, so waits stop on them rather than running to
// the time-out.
bool context_gone(pa_context* context) {
  const pa_context_state_t state = pa_context_get_state(context);
  return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

}  // namespace

Expected<std::shared_ptr<PulseContext>> PulseContext::connect(const std::optional<std::string>& server,
                                                              std::chrono::milliseconds timeout) {
  auto self = std::make_shared<PulseContext>(Token{}, timeout);
  self->loop_ = pa_threaded_mainloop_new();
  if (self->loop_ == nullptr) return unexpected(std::string("Cannot create the PulseAudio main loop"));
  pa_threaded_mainloop_set_name(self->loop_, "pulse-loopback");

  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "TavroNotes");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "tavronotes");
  self->context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(self->loop_), "TavroNotes", props);
  pa_proplist_free(props);
  if (self->context_ == nullptr) return unexpected(std::string("Cannot create the PulseAudio context"));
  pa_context_set_state_callback(self->context_, on_context_state, self.get());

  // NOAUTOSPAWN makes a missing server an error instead of starting one. A null server name lets
  // libpulse take the environment's server.
  if (pa_context_connect(self->context_, server ? server->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return unexpected(self->last_error());
  }
  if (pa_threaded_mainloop_start(self->loop_) < 0) {
    return unexpected(std::string("Cannot start the PulseAudio main loop"));
  }

  // The loop thread is now running, so the state is read only under the lock;
  // pa_threaded_mainloop_wait releases the lock while it waits.
  Lock lock(*self);
  const bool settled = self->wait_until(
      [&] {
        const pa_context_state_t state = pa_context_get_state(self->context_);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
      },
      timeout);
  if (!settled) return unexpected(std::string("Timed out connecting to the PulseAudio server"));
  if (pa_context_get_state(self->context_) != PA_CONTEXT_READY) return unexpected(self->last_error());
  return self;
}

// The loop is stopped first so that no callback runs during teardown. The state callback points at
// this object, so it is cleared before disconnecting.
PulseContext::~PulseContext() {
  if (loop_ != nullptr) pa_threaded_mainloop_stop(loop_);
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
}

bool PulseContext::is_ready() {
  Lock lock(*this);
  return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseContext::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  if (done()) return true;
  // The deadline is on libpulse's rtclock in microseconds: a timeout of 5000 ms gives now +
  // 5,000,000.
  const pa_usec_t deadline = pa_rtclock_now() + static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  // If the server never answers, nothing else signals the loop; this alarm is what lets the wait
  // below end.
  pa_time_event* alarm = pa_context_rttime_new(context_, deadline, signal_loop, loop_);
  bool result = true;
  while (!done()) {
    if (pa_rtclock_now() >= deadline) {
      result = false;
      break;
    }
    pa_threaded_mainloop_wait(loop_);
  }
  if (alarm != nullptr) api->time_free(alarm);
  return result;
}

bool PulseContext::wait_operation(pa_operation* operation) {
  if (operation == nullptr) return false;
  const bool finished = wait_until(
      [&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING || context_gone(context_); }, timeout_);
  // A still-running operation is cancelled so that its callback, which writes to the caller's
  // stack Reply, cannot run after the caller returns.
  if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  // An operation that stopped because the connection failed still counts as a failure.
  return finished && !context_gone(context_);
}

std::string PulseContext::last_error() const { return pa_strerror(pa_context_errno(context_)); }

Expected<std::optional<std::string>> PulseContext::default_sink_name() {
  struct Reply {
    PulseContext* self;
    std::optional<std::string> name;
  } reply{this, std::nullopt};
  Lock lock(*this);
  pa_operation* operation = pa_context_get_server_info(
      context_,
      [](pa_context*, const pa_server_info* info, void* userdata) {
        auto* r = static_cast<Reply*>(userdata);
        // A null or empty default sink name leaves name empty, and that counts as success here.
        if (info != nullptr && info->default_sink_name != nullptr && info->default_sink_name[0] != '\0') {
          r->name = info->default_sink_name;
        }
        r->self->signal();
      },
      &reply);
  if (!wait_operation(operation)) {
    return unexpected(context_gone(context_) ? last_error()
                                             : std::string("Timed out waiting for the PulseAudio server"));
  }
  return reply.name;
}

Expected<PulseSinkInfo> PulseContext::sink_info(const std::string& name) {
  struct Reply {
    PulseContext* self;
    std::optional<PulseSinkInfo> sink;
  } reply{this, std::nullopt};
  Lock lock(*this);
  pa_operation* operation = pa_context_get_sink_info_by_name(
      context_, name.c_str(),
      [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        auto* r = static_cast<Reply*>(userdata);
        // Only the first record is kept. The final call, with eol non-zero, only signals the
        // waiter.
        if (eol == 0 && info != nullptr && !r->sink) {
          PulseSinkInfo sink;
          sink.name = info->name != nullptr ? info->name : "";
          sink.monitor_source = info->monitor_source_name != nullptr ? info->monitor_source_name : "";
          sink.sample_spec = info->sample_spec;
          sink.channel_map = info->channel_map;
          r->sink = std::move(sink);
        }
        r->self->signal();
      },
      &reply);
  if (!wait_operation(operation)) {
    return unexpected(context_gone(context_) ? last_error()
                                             : std::string("Timed out waiting for the PulseAudio server"));
  }
  // The lookup ended with no sink record, for example because the sink disappeared after its name
  // was read.
  if (!reply.sink) return unexpected(std::string(pa_strerror(PA_ERR_NOENTITY)));
  return std::move(*reply.sink);
}

}  // namespace tn::system_audio
