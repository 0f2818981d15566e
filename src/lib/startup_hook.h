// Runs once per launch on the main thread, after the windows exist. Its start-up sign-out goes on
// off the main thread; no page request is answered before that has finished either.
#pragma once

#include <memory>

#include "shell/services/credential_store.h"
#include "shell/shell_context.h"

namespace tn {

// The program's hook: the start-up sign-out deletes the session's entry in the Secret Service.
void startup_hook(shell::ShellContext& app);

// The same with the credential store the start-up sign-out deletes the token from.
void startup_hook_with_credentials(shell::ShellContext& app, std::shared_ptr<settings::CredentialStore> credentials);

}  // namespace tn
