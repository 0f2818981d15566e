// The buffer latency the web views' microphone capture asks of PulseAudio.
#pragma once

namespace tn::shell {

// Milliseconds of buffer the program's PulseAudio streams request.
inline constexpr const char* kCaptureLatencyMs = "60";

// WebKit's microphone path (a GStreamer PulseAudio source with 10 ms fragments) loses or repeats
// about a millisecond of audio several times a minute on a busy machine; with 60 ms fragments it
// does so a few times per minute at most (bench/recording/mic_discontinuities.bench.ts). The page
// cannot choose this: libpulse reads PULSE_LATENCY_MSEC, and the web process inherits this
// process's environment, so it is set before the first web process starts. A value the user set is
// kept.
void prefer_steady_capture_latency();

}  // namespace tn::shell
