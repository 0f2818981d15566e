// libFuzzer entry for decode_wav: any bytes give either samples the engine can use or one of the
// two reader errors.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "offline_whisper/wav_decoder.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto samples = tn::offline_whisper::decode_wav(std::span<const std::uint8_t>(data, size));
  if (!samples) {
    require(starts_with(samples.error(), "unreadable WAV audio: ") ||
            starts_with(samples.error(), "corrupt WAV sample data: "));
    return 0;
  }
  require(samples->size() >= 17600);
  for (float s : *samples) require(std::isfinite(s) && s >= -1.0f && s <= 1.0f);
  return 0;
}
