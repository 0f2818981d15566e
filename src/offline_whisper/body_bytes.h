// The audio bytes of a transcription request.
#pragma once

#include "common/expected.h"
#include "shell/ipc/command_request.h"

namespace tn::offline_whisper {

inline constexpr const char* kExpectedWavBodyError = "expected the WAV bytes as the request body";

// A raw body is taken whole (an empty one included). A JSON array becomes bytes: each non-negative
// integer element gives its lowest 8 bits, anything else is skipped; an array that leaves no bytes,
// or JSON that is not an array, is refused.
Expected<shell::Bytes> wav_bytes_from_body(const shell::Payload& body);

}  // namespace tn::offline_whisper
