/*
 * Sets PULSE_LATENCY_MSEC for child processes, keeping any value already set.
 */
#include "shell/gtk/capture_latency.h"

#include <glib.h>

namespace tn::shell {

void prefer_steady_capture_latency() { g_setenv("PULSE_LATENCY_MSEC", kCaptureLatencyMs, FALSE); }

}  // namespace tn::shell
