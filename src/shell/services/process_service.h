// The "process" shell service: end the program, or start it again.
//
// Operations: exit {code?} (default 0) ends the process after the services' exit handling;
// restart {} runs the same exit handling, then replaces the process with a new start of this
// program with the original arguments. Neither answers when it succeeds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/expected.h"
#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_process_service();

// This process's own command line, as it was started (/proc/self/cmdline).
Expected<std::vector<std::string>> own_command_line();

}  // namespace tn::shell
