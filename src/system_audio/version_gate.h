// The macOS rule for loopback capture of an output device: 14.6 or later, read from the text of
// `sw_vers -productVersion`. Kept for the macOS backend; Linux asks the sound server instead.
#pragma once

#include <string_view>

namespace tn::system_audio {

inline constexpr const char* kNeedsMacos = "System audio capture needs macOS 14.6 or later";

// True when `product_version` (as the tool prints it, white space allowed around it) names
// macOS 14.6 or later.
bool macos_version_supports_capture(std::string_view product_version);

}  // namespace tn::system_audio
