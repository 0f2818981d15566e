// Builds small WAV files in memory for the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace tn::offline_whisper::testing {

struct WavFormat {
  std::uint16_t format_tag = 1;  // 1 integer PCM, 3 IEEE float, 6 A-law
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 16000;
  std::uint16_t bits = 16;
};

// A RIFF/WAVE file with a "fmt " chunk and a "data" chunk holding `data` as given.
std::vector<std::uint8_t> make_wav(const WavFormat& format, const std::vector<std::uint8_t>& data);

// Interleaved samples in [-1, 1) as integer PCM of `bits` (8 is unsigned, as WAV stores it).
std::vector<std::uint8_t> pcm_bytes(const std::vector<double>& samples, int bits);
std::vector<std::uint8_t> float_bytes(const std::vector<float>& samples);

std::vector<std::uint8_t> wav_pcm16(const std::vector<double>& samples, std::uint32_t rate = 16000,
                                    std::uint16_t channels = 1);

}  // namespace tn::offline_whisper::testing
