/*
 * Builds small WAV files in memory for decoder tests. make_wav writes a 44-byte header (RIFF, "fmt
 * " and "data" chunk headers) in little-endian order and appends the data bytes unchanged.
 * pcm_bytes quantises doubles to integer PCM, float_bytes copies raw float bytes, and wav_pcm16
 * joins pcm_bytes and make_wav for the common 16-bit case.
 */
#include "wav_builder.h"

#include <cmath>
#include <cstring>
#include <string>

namespace tn::offline_whisper::testing {

namespace {

void put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  // Writes the low `bytes` bytes, least significant first. For example, 0x1234 with 2 gives 0x34
  // then 0x12, and a negative value cast to unsigned gives its two's-complement low bytes.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

void put_tag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> make_wav(const WavFormat& f, const std::vector<std::uint8_t>& data) {
  // Bytes per frame: 2 channels of 16 bits gives 4.
  const std::uint16_t block_align = static_cast<std::uint16_t>(f.channels * f.bits / 8);
  std::vector<std::uint8_t> out;
  put_tag(out, "RIFF");
  // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk header and body (8
  // + 16), and the data chunk header and data. Four data bytes give 40.
  put(out, 4 + (8 + 16) + (8 + data.size()), 4);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put(out, 16, 4);
  put(out, f.format_tag, 2);
  put(out, f.channels, 2);
  put(out, f.sample_rate, 4);
  // Bytes per second, computed in 64 bits so the product cannot overflow before put keeps the low
  // 4 bytes.
  put(out, static_cast<std::uint64_t>(f.sample_rate) * block_align, 4);
  put(out, block_align, 2);
  put(out, f.bits, 2);
  put_tag(out, "data");
  // The real byte count is written even when it is not a whole number of frames.
  put(out, data.size(), 4);
  for (std::uint8_t b : data) out.push_back(b);
  return out;
}

std::vector<std::uint8_t> pcm_bytes(const std::vector<double>& samples, int bits) {
  std::vector<std::uint8_t> out;
  // full is 2^(bits-1). At 16 bits, -1.0 becomes -32768 and 1.0 would round to 32768, so the next
  // line caps it at 32767.
  const double full = std::ldexp(1.0, bits - 1);
  for (double s : samples) {
    auto v = static_cast<std::int64_t>(std::llround(s * full));
    if (v >= static_cast<std::int64_t>(full)) v = static_cast<std::int64_t>(full) - 1;
    if (bits == 8) v += 128;  // 8-bit WAV is unsigned
    put(out, static_cast<std::uint64_t>(v), bits / 8);
  }
  return out;
}

std::vector<std::uint8_t> float_bytes(const std::vector<float>& samples) {
  std::vector<std::uint8_t> out(samples.size() * 4);
  // Copies each float's in-memory bytes. The empty check keeps memcpy away from a data() pointer
  // of an empty vector.
  if (!samples.empty()) std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

std::vector<std::uint8_t> wav_pcm16(const std::vector<double>& samples, std::uint32_t rate, std::uint16_t channels) {
  return make_wav(WavFormat{1, channels, rate, 16}, pcm_bytes(samples, 16));
}

}  // namespace tn::offline_whisper::testing
