/*
 * Runs system-audio capture on the calling thread. It opens the default output device, resamples
 * the mono blocks that the stream's data callback posts to a queue, and sends them to the channel
 * as fixed-size chunks of little-endian float bytes. The result of the first open (its sample rate
 * or its error) is sent once through the ready sender. Later open failures are logged and retried
 * after reopen_delay. A stream error, a change of default output or the loss of every sender leads
 * to a reopen, while a closed channel, a failed send or the shared stop flag ends the thread.
 */
#include "system_audio/capture_worker.h"

#include <bit>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "system_audio/block_queue.h"
#include "system_audio/downmix.h"
#include "system_audio/resampler.h"

namespace tn::system_audio {

namespace {

using Clock = std::chrono::steady_clock;

// Everything that belongs to one open of the device. Members are destroyed in reverse order, so
// the stream (and with it the audio callbacks) goes first.
struct OpenDevice {
  std::unique_ptr<OutputDevice> device;
  // Compared with the backend's default output id to notice a device change; stays empty when the
  // device reports no id.
  std::optional<std::string> remembered_device_id;
  std::uint32_t sample_rate = 0;
  std::shared_ptr<BlockQueue> block_queue;
  std::shared_ptr<std::atomic<bool>> stream_failed;
  std::unique_ptr<InputStream> stream;
};

Expected<OpenDevice> open_device(LoopbackBackend& backend, const CaptureOptions& options) {
  OpenDevice open;
  auto device = backend.default_output_device();
  if (!device) return unexpected(device.error());
  open.device = std::move(*device);

  if (auto id = open.device->id()) open.remembered_device_id = std::move(*id);

  auto config = open.device->default_output_config();
  if (!config) return unexpected(config.error());
  open.sample_rate = config->sample_rate;

  open.block_queue = BlockQueue::create();
  open.stream_failed = std::make_shared<std::atomic<bool>>(false);

  // The callback holds its own Sender, so receive_for reports kDisconnected once every copy of it
  // is destroyed along with the stream.
  auto on_data = make_data_callback(config->format, config->channels, BlockQueue::Sender(open.block_queue));
  if (!on_data) return unexpected(on_data.error());
  // Sets the shared flag that capture polls; the release store pairs with the acquire load there.
  ErrorCallback on_error = [failed = open.stream_failed, options](const std::string& error) {
    log_line(options, "[system-audio] stream error: " + error);
    failed->store(true, std::memory_order_release);
  };
  auto stream = open.device->build_input_stream(*config, std::move(*on_data), std::move(on_error));
  if (!stream) return unexpected(stream.error());
  open.stream = std::move(*stream);

  // On failure the partly built OpenDevice is destroyed, the stream first.
  if (auto played = open.stream->play(); !played) return unexpected(played.error());
  return open;
}

// Writes each float's bit pattern least significant byte first, so the bytes are little-endian on
// any host: 1.0f (0x3F800000) becomes 00 00 80 3F.
std::vector<std::uint8_t> chunk_bytes(const float* samples) {
  std::vector<std::uint8_t> bytes(kChunkBytes);
  for (std::size_t i = 0; i < kChunkSamples; ++i) {
    const auto bits = std::bit_cast<std::uint32_t>(samples[i]);
    bytes[4 * i + 0] = static_cast<std::uint8_t>(bits);
    bytes[4 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
    bytes[4 * i + 2] = static_cast<std::uint8_t>(bits >> 16);
    bytes[4 * i + 3] = static_cast<std::uint8_t>(bits >> 24);
  }
  return bytes;
}

class CaptureThread {
 public:
  CaptureThread(std::shared_ptr<shell::Channel> channel, std::shared_ptr<std::atomic<bool>> stop_flag,
                ReadyChannel::Sender ready_sender, std::shared_ptr<LoopbackBackend> backend, CaptureOptions options)
      : channel_(std::move(channel)),
        stop_flag_(std::move(stop_flag)),
        ready_sender_(std::move(ready_sender)),
        backend_(std::move(backend)),
        options_(std::move(options)) {
    resampled_buffer_.reserve(2 * kChunkSamples);
  }

  void run() {
    while (!stopped()) {
      auto open = open_device(*backend_, options_);
      // Only the first open reports a failure through the ready sender, and the thread then ends
      // without retrying.
      if (!open) {
        if (ready_sender_) {
          ready_sender_->send(open.error());
          ready_sender_.reset();
          return;
        }
        log_line(options_, "[system-audio] reopen failed: " + open.error());
        wait_before_reopen();
        continue;
      }
      // Reset after its one use, so reopens never report again.
      if (ready_sender_) {
        ready_sender_->send(open->sample_rate);
        ready_sender_.reset();
      }
      log_line(options_, "[system-audio] capturing at " + std::to_string(open->sample_rate) + " Hz");
      capture(*open);
    }
  }

 private:
  bool stopped() const { return stop_flag_->load(std::memory_order_acquire); }
  void raise_stop() { stop_flag_->store(true, std::memory_order_release); }

  // Receives and sends until the stream fails, the device changes or a stop.
  void capture(OpenDevice& open) {
    // A new resampler for each open, since the sample rate can differ between devices. Leftover
    // samples in resampled_buffer_ carry over across reopens.
    Resampler resampler(open.sample_rate);
    auto last_device_check = Clock::now();
    while (!stopped()) {
      auto received = open.block_queue->receive_for(options_.receive_timeout);
      if (received.status == BlockQueue::Status::kBlock) {
        resampler.process(received.block, resampled_buffer_);
        send_chunks();
      } else if (received.status == BlockQueue::Status::kDisconnected) {
        return;
      } else if (!channel_->is_open()) {
        // A page that went away while nothing was sent.
        raise_stop();
        return;
      }
      // Checked after every receive, even one that delivered a block.
      if (open.stream_failed->load(std::memory_order_acquire)) {
        log_line(options_, "[system-audio] stream failed; reopening");
        return;
      }
      // Polled at most once per device_check_interval, and only as often as receive_for returns.
      if (Clock::now() - last_device_check >= options_.device_check_interval) {
        last_device_check = Clock::now();
        if (backend_->default_output_id() != open.remembered_device_id) {
          log_line(options_, "[system-audio] default output changed; switching");
          return;
        }
      }
    }
  }

  // With 2.5 chunks buffered, two are sent and half a chunk is kept for the next block. After a
  // failed send the stop is raised and the unsent samples stay in the buffer.
  void send_chunks() {
    std::size_t sent = 0;
    while (resampled_buffer_.size() - sent >= kChunkSamples) {
      if (!channel_->send_bytes(chunk_bytes(resampled_buffer_.data() + sent))) {
        raise_stop();
        break;
      }
      sent += kChunkSamples;
    }
    resampled_buffer_.erase(resampled_buffer_.begin(), resampled_buffer_.begin() + static_cast<std::ptrdiff_t>(sent));
  }

  // Waits until reopen_delay after the failure, in receive_timeout steps, ending early on a stop
  // or when the page is gone.
  void wait_before_reopen() {
    const auto until = Clock::now() + options_.reopen_delay;
    while (!stopped()) {
      if (!channel_->is_open()) {
        raise_stop();
        return;
      }
      const auto now = Clock::now();
      if (now >= until) return;
      // Sleeps no longer than receive_timeout, so a stop or a closed page is noticed within one
      // step.
      std::this_thread::sleep_for(std::min<Clock::duration>(options_.receive_timeout, until - now));
    }
  }

  std::shared_ptr<shell::Channel> channel_;
  std::shared_ptr<std::atomic<bool>> stop_flag_;
  std::optional<ReadyChannel::Sender> ready_sender_;
  std::shared_ptr<LoopbackBackend> backend_;
  CaptureOptions options_;
  std::vector<float> resampled_buffer_;
};

}  // namespace

// Uses the caller's logger when one is set, otherwise writes the line to stderr.
void log_line(const CaptureOptions& options, const std::string& line) {
  if (options.log_line) {
    options.log_line(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Blocks until a stop is raised or the first open fails.
void worker(std::shared_ptr<shell::Channel> channel, std::shared_ptr<std::atomic<bool>> stop_flag,
            ReadyChannel::Sender ready_sender, std::shared_ptr<LoopbackBackend> backend, CaptureOptions options) {
  CaptureThread(std::move(channel), std::move(stop_flag), std::move(ready_sender), std::move(backend),
                std::move(options))
      .run();
}

}  // namespace tn::system_audio
