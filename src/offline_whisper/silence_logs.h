// whisper.cpp and ggml print to stderr by default; the engine keeps them quiet.
#pragma once

#include <string>

namespace tn::offline_whisper {

// Replaces whisper.cpp's and ggml's log output with callbacks that print nothing. Once per process.
void silence_whisper_logs();

// The last error whisper.cpp or ggml logged on this thread (empty when none), then forgets it.
// Lets a failed call report whisper.cpp's own reason.
std::string take_last_whisper_error();

}  // namespace tn::offline_whisper
