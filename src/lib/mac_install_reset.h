// Start-up sign-out: when the installed version differs from the one that ran last (an update, a
// downgrade or a first installation), the user is signed out before any page asks for the session.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "shell/services/credential_store.h"
#include "shell/services/settings_store.h"

namespace tn {

// Set in the settings file when a sign-out could not delete the session token from the credential
// store: the token left there belongs to no one and must never sign anybody in. The pages start
// signed out while it is set; start-up deletes the token again and clears the mark once that works;
// a new sign-in clears it too.
inline constexpr const char* kSignedOutKey = "signedOut";

// How long start-up waits for the secret service to delete the token before it goes on without.
inline constexpr std::chrono::seconds kSignOutTokenTimeout{3};

// Reads "lastRunVersion" of the settings file (through the process's shared store, so later writes of
// the pages build on what this wrote); unless it is the text `version` exactly, deletes the session
// token from `credentials`, deletes "user", sets "lastRunVersion" to `version` and saves the file.
// Touches no other key, except the signed-out mark: when a deletion fails the mark is set, and a mark
// left by an earlier run is cleared once its deletion succeeds. Never fails: problems are reported on standard error as
// "[install-reset] …" lines and start-up goes on. A settings file that cannot be read or parsed is left as it is.
void sign_out_after_version_change(settings::SettingsStores& stores, const std::filesystem::path& settings_file,
                                   settings::CredentialStore& credentials, const std::string& version);

// The program's call: the settings file "zorvane-desktop.json" in the data folder of the application
// `identifier`.
void sign_out_after_version_change(settings::SettingsStores& stores, settings::CredentialStore& credentials,
                                   const std::string& identifier, const std::string& version);

}  // namespace tn
