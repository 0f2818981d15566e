// Runs once per launch on the main thread, after the windows exist and before any page request is
// answered.
#pragma once

#include "shell/shell_context.h"

namespace tn {

void startup_hook(shell::ShellContext& app);

}  // namespace tn
