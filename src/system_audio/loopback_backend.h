// The audio-device layer under system-audio capture: the default output device, its default
// format, and a loopback input stream on it. One implementation per platform audio system
// (pulse_backend.h on Linux); tests drive the capture with their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/expected.h"

namespace tn::system_audio {

enum class SampleFormat { kI8, kI16, kI24, kI32, kI64, kU8, kU16, kU32, kU64, kF32, kF64 };

// The audio layer's name for a sample format ("I16", "F32", ...).
const char* sample_format_name(SampleFormat format);

struct StreamConfig {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  SampleFormat format = SampleFormat::kF32;
};

// Interleaved samples in the stream's format, native byte order. Called on the audio thread.
using DataCallback = std::function<void(std::span<const std::byte> interleaved)>;
// Called on the audio thread when the stream breaks (it delivers nothing more afterwards).
using ErrorCallback = std::function<void(const std::string& error)>;

// A built input stream. Destroying it ends the capture; no callback runs after the destructor
// returns, and the callbacks themselves are destroyed with it.
class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual Status play() = 0;
};

class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  // A text that identifies the device uniquely while it exists.
  virtual Expected<std::string> id() = 0;
  virtual Expected<StreamConfig> default_output_config() = 0;
  // A loopback input stream of what the device plays, in `config`.
  virtual Expected<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig& config, DataCallback on_data,
                                                                    ErrorCallback on_error) = 0;
};

class LoopbackBackend {
 public:
  virtual ~LoopbackBackend() = default;
  // Whether loopback capture works here at all; the error is the text shown to the user.
  virtual Status check_supported() = 0;
  // The current default output device; the error kNoOutputDevice when there is none.
  virtual Expected<std::unique_ptr<OutputDevice>> default_output_device() = 0;
  // The identifier of the current default output device; std::nullopt when there is none or it
  // cannot be read.
  virtual std::optional<std::string> default_output_id() = 0;
};

// The text of a missing default output device.
inline constexpr const char* kNoOutputDevice = "No output device";

}  // namespace tn::system_audio
