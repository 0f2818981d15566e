/*
 * Implements loopback capture on a PulseAudio server. PulseBackend keeps one shared PulseContext
 * and reconnects when it is not ready. default_output_device reads the default sink's name, then
 * its info, and wraps the result in a PulseOutputDevice. That device reports the sink's rate and
 * channel count as F32 and builds a PulseInputStream that records the sink's monitor source. The
 * stream starts corked in connect and is uncorked by play. Its main-loop callbacks pass on data
 * and at most one error, and every libpulse call is made under the context's lock.
 */
#include "system_audio/pulse_backend.h"

#include <pulse/pulseaudio.h>

#include "system_audio/pulse_context.h"

namespace tn::system_audio {

namespace {

// ~20 ms fragments: small enough for prompt chunks, large enough to keep the wake-ups few.
constexpr pa_usec_t kFragmentUsec = 20 * PA_USEC_PER_MSEC;

// libpulse's callbacks get this object as raw userdata, so the destructor must detach them before
// the object is gone.
class PulseInputStream : public InputStream {
 public:
  PulseInputStream(std::shared_ptr<PulseContext> context, DataCallback on_data, ErrorCallback on_error)
      : context_(std::move(context)), on_data_(std::move(on_data)), on_error_(std::move(on_error)) {}

  ~PulseInputStream() override {
    // The lock keeps the loop thread from running on_read or on_state while the stream is taken
    // down.
    PulseContext::Lock lock(*context_);
    if (stream_ != nullptr) {
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      // Also a stream still being created, so the server does not keep a half-made record stream.
      const pa_stream_state_t state = pa_stream_get_state(stream_);
      if (state == PA_STREAM_CREATING || state == PA_STREAM_READY) pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    // The callbacks (and the block queue's sender they hold) go while no callback can run.
    on_data_ = nullptr;
    on_error_ = nullptr;
  }

  // Creates the record stream on `monitor_source` (corked) and waits until the server accepted it.
  Status connect(const PulseSinkInfo& sink, const StreamConfig& config) {
    pa_sample_spec spec{};
    // The format is always float32 in native byte order. The server converts from the sink's
    // sample type, and build_input_stream accepts only kF32 to match.
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = config.sample_rate;
    spec.channels = static_cast<std::uint8_t>(config.channels);
    // The sink's channel map is used only when its channel count matches. Otherwise libpulse picks
    // its default map for that count.
    const pa_channel_map* map = sink.channel_map.channels == spec.channels ? &sink.channel_map : nullptr;

    PulseContext::Lock lock(*context_);
    stream_ = pa_stream_new(context_->raw(), "System audio", &spec, map);
    if (stream_ == nullptr) return unexpected(context_->last_error());
    pa_stream_set_state_callback(stream_, &PulseInputStream::on_state, this);
    pa_stream_set_read_callback(stream_, &PulseInputStream::on_read, this);

    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    // A value of -1 leaves the other sizes to the server. fragsize is the record chunk size: at
    // 48000 Hz with 2 float32 channels (8 bytes per frame), 20 ms is 960 frames, or 7680 bytes.
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentUsec, &spec));
    // DONT_MOVE: when the sink goes away the stream must fail rather than be moved by the server
    // to some other source, such as a microphone.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    if (pa_stream_connect_record(stream_, sink.monitor_source.c_str(), &attr, flags) < 0) {
      return unexpected(context_->last_error());
    }
    // This settles on READY or on any failed or terminated state; the check below tells which one
    // it was.
    const bool settled = context_->wait_until(
        [&] {
          const pa_stream_state_t state = pa_stream_get_state(stream_);
          return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        context_->timeout());
    if (!settled) return unexpected(std::string("Timed out creating the PulseAudio record stream"));
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return unexpected(context_->last_error());
    // live_ is set only after READY. A failure during connect is therefore returned from here and
    // never also reported through on_error_.
    live_ = true;
    return {};
  }

  Status play() override {
    PulseContext::Lock lock(*context_);
    struct Reply {
      PulseContext* context;
      int success = 0;
    } reply{context_.get()};
    // Uncorking starts the data flow. reply lives on this stack frame; wait_operation cancels the
    // operation on time-out, so the lambda never writes to reply after this returns.
    pa_operation* operation = pa_stream_cork(
        stream_, 0,
        [](pa_stream*, int success, void* userdata) {
          auto* r = static_cast<Reply*>(userdata);
          r->success = success;
          r->context->signal();
        },
        &reply);
    if (!context_->wait_operation(operation)) return unexpected(context_->last_error());
    // The server answered but refused to uncork the stream.
    if (!reply.success) return unexpected(context_->last_error());
    return {};
  }

 private:
  static void on_state(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseInputStream*>(userdata);
    // Every state change signals the loop, so that connect's wait re-checks the state.
    self->context_->signal();
    // live_ is cleared before on_error_ runs, so a failed stream reports at most once.
    if (self->live_ && pa_stream_get_state(stream) == PA_STREAM_FAILED && self->on_error_) {
      self->live_ = false;
      self->on_error_(self->context_->last_error());
    }
  }

  static void on_read(pa_stream* stream, std::size_t, void* userdata) {
    auto* self = static_cast<PulseInputStream*>(userdata);
    // The loop drains every buffered fragment, because one read callback may cover several.
    while (pa_stream_readable_size(stream) > 0) {
      const void* data = nullptr;
      std::size_t bytes = 0;
      // bytes == 0 means nothing is buffered, and no pa_stream_drop may follow in that case. A
      // failed peek also ends the drain.
      if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
      // A hole (no data) has nothing to capture; it is skipped like any other fragment.
      if (data != nullptr && self->on_data_) {
        self->on_data_(std::span<const std::byte>(static_cast<const std::byte*>(data), bytes));
      }
      // The drop follows both data and holes; without it, the same fragment would be peeked again.
      pa_stream_drop(stream);
    }
  }

  std::shared_ptr<PulseContext> context_;
  DataCallback on_data_;
  ErrorCallback on_error_;
  pa_stream* stream_ = nullptr;
  bool live_ = false;
};

class PulseOutputDevice : public OutputDevice {
 public:
  PulseOutputDevice(std::shared_ptr<PulseContext> context, PulseSinkInfo sink)
      : context_(std::move(context)), sink_(std::move(sink)) {}

  // The sink name is the same text that default_output_id returns, so the two can be compared to
  // detect a change of default device.
  Expected<std::string> id() override { return sink_.name; }

  Expected<StreamConfig> default_output_config() override {
    if (!pa_sample_spec_valid(&sink_.sample_spec)) return unexpected(std::string(pa_strerror(PA_ERR_INVALID)));
    // The server converts the sample type losslessly to float; rate and layout stay the sink's.
    return StreamConfig{sink_.sample_spec.channels, sink_.sample_spec.rate, SampleFormat::kF32};
  }

  Expected<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig& config, DataCallback on_data,
                                                            ErrorCallback on_error) override {
    // connect always requests float32, so no other format can be honoured.
    if (config.format != SampleFormat::kF32) {
      return unexpected(std::string("Unsupported output sample format ") + sample_format_name(config.format));
    }
    auto stream = std::make_unique<PulseInputStream>(context_, std::move(on_data), std::move(on_error));
    // On failure the half-built stream is destroyed here, which disconnects it from the server.
    if (auto connected = stream->connect(sink_, config); !connected) return unexpected(connected.error());
    return std::unique_ptr<InputStream>(std::move(stream));
  }

 private:
  std::shared_ptr<PulseContext> context_;
  PulseSinkInfo sink_;
};

}  // namespace

PulseBackend::PulseBackend(std::optional<std::string> server, std::chrono::milliseconds reply_timeout)
    : server_(std::move(server)), reply_timeout_(reply_timeout) {}

PulseBackend::~PulseBackend() = default;

// Calls are serialized by mutex_. A ready connection is reused; any other is dropped and a new one
// is made, while devices and streams keep the old one alive through their shared_ptr.
Expected<std::shared_ptr<PulseContext>> PulseBackend::context() {
  std::lock_guard lock(mutex_);
  if (context_ && context_->is_ready()) return context_;
  context_.reset();
  auto connected = PulseContext::connect(server_, reply_timeout_);
  if (!connected) return unexpected(connected.error());
  context_ = *connected;
  return context_;
}

Status PulseBackend::check_supported() {
  // Any connection error becomes this fixed user-facing text, and the server's own error text is
  // dropped.
  if (!context()) return unexpected(std::string(kNeedsPulseServer));
  return {};
}

Expected<std::unique_ptr<OutputDevice>> PulseBackend::default_output_device() {
  auto context = this->context();
  if (!context) return unexpected(context.error());
  auto name = (*context)->default_sink_name();
  if (!name) return unexpected(name.error());
  // The server answered but named no default sink.
  if (!*name) return unexpected(std::string(kNoOutputDevice));
  auto sink = (*context)->sink_info(**name);
  if (!sink) {
    // The default sink went away between the two requests.
    return unexpected(std::string(kNoOutputDevice));
  }
  return std::unique_ptr<OutputDevice>(std::make_unique<PulseOutputDevice>(*context, std::move(*sink)));
}

std::optional<std::string> PulseBackend::default_output_id() {
  auto context = this->context();
  // Connection errors, request errors and a missing default sink all give std::nullopt.
  if (!context) return std::nullopt;
  auto name = (*context)->default_sink_name();
  if (!name) return std::nullopt;
  return *name;
}

}  // namespace tn::system_audio
