/*
 * Exposes a CredentialStore to pages as the "credential-store" service. A call checks the
 * operation and its argument on the calling thread, and a bad request is answered at once.
 * Otherwise it hands the runtime's blocking pool a task that calls the store and answers the
 * responder itself. Each task blocks for as long as its store call takes.
 */
#include "shell/services/credential_store_service.h"

#include <string>
#include <utility>

#include "shell/shell_context.h"

namespace tn::shell {
namespace {

using nlohmann::json;

class CredentialStoreService final : public Service {
 public:
  explicit CredentialStoreService(std::shared_ptr<settings::CredentialStore> store) : store_(std::move(store)) {}

  std::string name() const override { return "credential-store"; }

  void call(ShellContext& shell, ServiceCall call) override {
    auto responder = call.responder;
    const std::string& op = call.operation;
    std::function<void()> work;

    if (op == "get") {
      work = [store = store_, responder] {
        auto token = store->get();
        if (!token) return responder->error(token.error());
        // An absent entry is answered as JSON null, not as an empty string.
        responder->ok_json(token->has_value() ? json(**token) : json(nullptr));
      };
    } else if (op == "set") {
      auto value = call.args.find("value");
      if (value == call.args.end() || !value->is_string()) {
        // A missing or non-text value is rejected before anything is queued, so the store is never
        // called with it.
        return responder->error("credential-store.set: the argument `value` must be a text");
      }
      // The token is copied into the task, since the call and its arguments end when this method
      // returns.
      work = [store = store_, responder, token = value->get<std::string>()] {
        auto stored = store->set(token);
        if (!stored) return responder->error(stored.error());
        responder->ok_json(nullptr);
      };
    } else if (op == "delete") {
      work = [store = store_, responder] {
        auto removed = store->remove();
        if (!removed) return responder->error(removed.error());
        responder->ok_json(nullptr);
      };
    } else {
      return responder->error("credential-store: unknown operation `" + op + "`");
    }
    // The returned handle is dropped; the task answers through its captured responder.
    auto pending = shell.runtime().spawn_blocking(std::move(work));
    (void)pending;  // the task answers the page itself
  }

 private:
  std::shared_ptr<settings::CredentialStore> store_;
};

}  // namespace

std::unique_ptr<Service> make_credential_store_service(std::shared_ptr<settings::CredentialStore> store) {
  // With no store given, the Secret Service store with default options is used.
  if (!store) store = settings::make_secret_service_credential_store();
  return std::make_unique<CredentialStoreService>(std::move(store));
}

}  // namespace tn::shell
