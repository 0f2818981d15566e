// The "credential-store" shell service: the pages' access to the one entry that holds the session
// token. Operations: get {} → text or null; set {value} → null; delete {} → null (deleting a missing
// entry succeeds). The calls run on the blocking pool, each bounded in time by the store.
#pragma once

#include <memory>

#include "shell/services/credential_store.h"
#include "shell/services/service.h"

namespace tn::shell {

// Without a store, the Secret Service entry of the application is used.
std::unique_ptr<Service> make_credential_store_service(std::shared_ptr<settings::CredentialStore> store = nullptr);

}  // namespace tn::shell
