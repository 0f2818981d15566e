// The "autostart" shell service: start the program when the user logs in, through an XDG autostart
// entry ($XDG_CONFIG_HOME/autostart/<identifier>.desktop) that runs this program without arguments.
//
// Operations: enable → null, disable → null (a missing entry is fine), is_enabled → bool.
#pragma once

#include <memory>
#include <string>

#include "common/expected.h"
#include "shell/services/service.h"

namespace tn::shell {

// `app_name`: the entry's Name; `identifier`: the entry's file name without ".desktop".
std::unique_ptr<Service> make_autostart_service(std::string app_name, std::string identifier);

// The entry file: $XDG_CONFIG_HOME (absolute) or $HOME/.config, then autostart/<identifier>.desktop.
Expected<std::string> autostart_entry_path(const std::string& identifier);

// The entry's text for a program at `executable`.
std::string autostart_entry_text(const std::string& app_name, const std::string& executable);

// `argument` as one argument of a desktop entry's Exec key (quoted and escaped as the desktop entry
// format requires, including the escapes of its string values).
std::string desktop_exec_argument(const std::string& argument);

// True when the entry text asks for the program to start (not hidden, not disabled).
bool autostart_entry_enabled(const std::string& text);

}  // namespace tn::shell
