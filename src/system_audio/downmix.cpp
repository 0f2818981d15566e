/*
 * Maps each sample format to its name and builds the stream's data callback for a format.
 * make_data_callback instantiates typed_callback only for the six formats that downmix.h can
 * convert. Each callback it returns turns one block of raw bytes into a mono block and posts it
 * through the queue sender that the callback holds.
 */
#include "system_audio/downmix.h"

#include <string>

namespace tn::system_audio {

namespace {

template <typename T>
DataCallback typed_callback(std::uint16_t channels, BlockQueue::Sender sender) {
  // The sender is moved into the lambda, so each callback keeps its own sender for as long as the
  // callback exists.
  return [channels, sender = std::move(sender)](std::span<const std::byte> bytes) {
    sender.post(downmix_bytes<T>(bytes, channels));
  };
}

}  // namespace

const char* sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::kI8:
      return "I8";
    case SampleFormat::kI16:
      return "I16";
    case SampleFormat::kI24:
      return "I24";
    case SampleFormat::kI32:
      return "I32";
    case SampleFormat::kI64:
      return "I64";
    case SampleFormat::kU8:
      return "U8";
    case SampleFormat::kU16:
      return "U16";
    case SampleFormat::kU32:
      return "U32";
    case SampleFormat::kU64:
      return "U64";
    case SampleFormat::kF32:
      return "F32";
    case SampleFormat::kF64:
      return "F64";
  }
  // Reached only for a value outside the listed enumerators.
  return "unknown";
}

Expected<DataCallback> make_data_callback(SampleFormat format, std::uint16_t channels, BlockQueue::Sender sender) {
  switch (format) {
    case SampleFormat::kI16:
      return typed_callback<std::int16_t>(channels, std::move(sender));
    case SampleFormat::kI32:
      return typed_callback<std::int32_t>(channels, std::move(sender));
    case SampleFormat::kU8:
      return typed_callback<std::uint8_t>(channels, std::move(sender));
    case SampleFormat::kU16:
      return typed_callback<std::uint16_t>(channels, std::move(sender));
    case SampleFormat::kF32:
      return typed_callback<float>(channels, std::move(sender));
    case SampleFormat::kF64:
      return typed_callback<double>(channels, std::move(sender));
    // I8, I24, I64, U32 and U64 have no sample_to_float overload, so they fall through to the
    // error.
    default:
      break;
  }
  return unexpected(std::string("Unsupported output sample format ") + sample_format_name(format));
}

}  // namespace tn::system_audio
