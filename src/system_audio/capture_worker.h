// The body of the "system-audio" thread: open the default output device, resample what it plays
// and send it to the page; reopen after a stream failure, a device change or a failed open.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "shell/ipc/channel.h"
#include "system_audio/loopback_backend.h"
#include "system_audio/ready_channel.h"
#include "system_audio/system_audio.h"

namespace tn::system_audio {

// Runs until `stop_flag` is true (or the first open fails). Reports the first open's result through
// `ready_sender` and nothing through it afterwards.
void worker(std::shared_ptr<shell::Channel> channel, std::shared_ptr<std::atomic<bool>> stop_flag,
            ReadyChannel::Sender ready_sender, std::shared_ptr<LoopbackBackend> backend, CaptureOptions options);

// Writes one diagnostic line through options.log_line or to standard error.
void log_line(const CaptureOptions& options, const std::string& line);

}  // namespace tn::system_audio
