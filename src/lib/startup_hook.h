// Runs once per launch on the main thread, after the windows exist. Its start-up sign-out goes on
// off the main thread; no page request is answered before that has finished either.
#pragma once

#include "shell/shell_context.h"

namespace tn {

void startup_hook(shell::ShellContext& app);

}  // namespace tn
