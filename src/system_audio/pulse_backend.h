// Loopback capture on PulseAudio (and PipeWire's pulse server): the default output device is the
// server's default sink, identified by its name; the loopback stream records the sink's monitor
// source in the sink's own rate and channel layout, as float32.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "system_audio/loopback_backend.h"

namespace tn::system_audio {

class PulseContext;

inline constexpr const char* kNeedsPulseServer = "System audio capture needs a running PulseAudio server";

class PulseBackend : public LoopbackBackend {
 public:
  // `server`: a PulseAudio server address; the environment's server (PULSE_SERVER, client.conf)
  // when empty. `reply_timeout` bounds every request to the server.
  explicit PulseBackend(std::optional<std::string> server = std::nullopt,
                        std::chrono::milliseconds reply_timeout = std::chrono::seconds(5));
  ~PulseBackend() override;

  Status check_supported() override;
  Expected<std::unique_ptr<OutputDevice>> default_output_device() override;
  std::optional<std::string> default_output_id() override;

 private:
  // The shared connection, made again when the last one failed.
  Expected<std::shared_ptr<PulseContext>> context();

  std::optional<std::string> server_;
  std::chrono::milliseconds reply_timeout_;
  std::mutex mutex_;
  std::shared_ptr<PulseContext> context_;
};

}  // namespace tn::system_audio
