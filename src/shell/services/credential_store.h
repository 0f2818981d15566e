// The credential store: one entry in the operating system's secret store that holds the session
// token. On Linux it is the Secret Service (gnome-keyring, KWallet, …) reached through libsecret.
//
// Every call is bounded in time: a secret service that does not answer (a daemon that hangs, or a
// locked keyring whose unlock prompt nobody can see) yields an error instead of blocking the caller.
// The calls of one store run one at a time, in order; a store that timed out is taken back when the
// service completes it after all. The token never appears in a message.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/expected.h"

namespace tn::settings {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The stored token, or nullopt when there is no entry.
  virtual Expected<std::optional<std::string>> get() = 0;
  // Stores the token, replacing any earlier one.
  virtual Status set(const std::string& token) = 0;
  // Removes the entry; removing a missing entry succeeds. Fails while a copy remains anywhere (in a
  // locked collection, say).
  virtual Status remove() = 0;
};

struct SecretServiceOptions {
  std::string schema = "com.kelmora.zorvane-desktop.session";
  std::string account = "session-token";
  std::string label = "TavroNotes session";
  // The longest a call may take before it gives up with an error.
  std::chrono::milliseconds timeout = std::chrono::seconds(10);
};

std::shared_ptr<CredentialStore> make_secret_service_credential_store(SecretServiceOptions options = {});

}  // namespace tn::settings
