// Reading the optional text headers of a transcription request.
#pragma once

#include <optional>
#include <string>

#include "shell/ipc/command_request.h"

namespace tn::offline_whisper {

// The header's value trimmed of surrounding whitespace, present only when the header exists, every
// byte is visible ASCII (32..126) or a tab, and something is left after trimming.
std::optional<std::string> header_value(const shell::Headers& headers, const std::string& lower_name);

}  // namespace tn::offline_whisper
