// The "updater" shell service. Update checks need an update endpoint and the public key that
// update packages are signed with (settings of the application's configuration); while either is
// missing, every operation answers that updates are not configured. This program is installed as a
// system package, which the system's package manager updates; it does not replace itself.
//
// Operations: check, download, install, download_and_install.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "shell/services/service.h"

namespace tn::shell {

// `settings`: the configuration's "updater" settings {"endpoints": [...], "pubkey": "..."}.
std::unique_ptr<Service> make_updater_service(nlohmann::json settings);

}  // namespace tn::shell
