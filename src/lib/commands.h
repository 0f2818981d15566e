// The program's five native commands, as the router calls them. The bodies live with their
// engines (system_audio_commands.cpp, offline_whisper_commands.cpp).
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "common/expected.h"
#include "shell/app_handle.h"
#include "shell/ipc/command_request.h"

namespace tn::offline_whisper {
class OfflineWhisper;
}

namespace tn::commands {

// Command answers keep their fields in the order the records list them.
using CommandAnswer = nlohmann::ordered_json;

// Run on the runtime's blocking pool (they block on the device).
Expected<CommandAnswer> system_audio_start(shell::AppHandle& app, std::shared_ptr<shell::Channel> on_chunk);
Expected<CommandAnswer> system_audio_stop(shell::AppHandle& app);

// Runs at once on the main thread; must stay short.
Expected<CommandAnswer> offline_whisper_status(shell::AppHandle& app, offline_whisper::OfflineWhisper& whisper);

// Run on the runtime's blocking pool (they load the model and decode).
Expected<CommandAnswer> offline_whisper_warmup(shell::AppHandle& app,
                                                std::shared_ptr<offline_whisper::OfflineWhisper> whisper);
Expected<CommandAnswer> offline_whisper_transcribe(shell::AppHandle& app,
                                                    std::shared_ptr<offline_whisper::OfflineWhisper> whisper,
                                                    const shell::Payload& body, const shell::Headers& headers);

}  // namespace tn::commands
