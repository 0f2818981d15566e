#include "shell/services/credential_store.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tn::settings {
namespace {

using std::chrono::milliseconds;

std::string take_error(GError* error, const std::string& what) {
  std::string text = what + ": " + (error && error->message ? error->message : "unknown error");
  if (error) g_error_free(error);
  return text;
}

// Runs one blocking libsecret call on a thread of its own and waits at most `timeout` for it. When
// the time is up the call is cancelled; a call that ignores the cancellation is left to finish on its
// own (it owns everything it touches) and the caller gets an error at once.
template <typename R>
Expected<R> run_bounded(milliseconds timeout, const std::string& what, std::function<Expected<R>(GCancellable*)> work) {
  struct Call {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Expected<R>> result;
    GCancellable* cancellable = g_cancellable_new();
    ~Call() { g_object_unref(cancellable); }
  };
  auto call = std::make_shared<Call>();
  std::thread worker;
  try {
    worker = std::thread([call, work = std::move(work)] {
      auto result = work(call->cancellable);
      std::lock_guard lock(call->mutex);
      call->result.emplace(std::move(result));
      call->done.notify_all();
    });
  } catch (const std::system_error& e) {
    return unexpected(what + ": " + e.what());
  }

  std::unique_lock lock(call->mutex);
  const bool answered = call->done.wait_for(lock, timeout, [&] { return call->result.has_value(); });
  if (!answered) {
    g_cancellable_cancel(call->cancellable);
    const milliseconds grace = std::min<milliseconds>(timeout, std::chrono::seconds(1));
    call->done.wait_for(lock, grace, [&] { return call->result.has_value(); });
  }
  const bool finished = call->result.has_value();
  lock.unlock();
  if (finished) {
    worker.join();
  } else {
    worker.detach();
  }
  if (!answered) {
    return unexpected(what + ": the secret service did not answer within " + std::to_string(timeout.count()) + " ms");
  }
  return std::move(*call->result);
}

class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(SecretServiceOptions options)
      : options_(std::move(options)),
        schema_(secret_schema_new(options_.schema.c_str(), SECRET_SCHEMA_NONE, "account",
                                  SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr),
                secret_schema_unref) {}

  Expected<std::optional<std::string>> get() override {
    auto schema = schema_;
    auto account = options_.account;
    return run_bounded<std::optional<std::string>>(
        options_.timeout, "could not read the session token",
        [schema, account](GCancellable* cancellable) -> Expected<std::optional<std::string>> {
          GError* error = nullptr;
          gchar* secret =
              secret_password_lookup_sync(schema.get(), cancellable, &error, "account", account.c_str(), nullptr);
          if (error) return unexpected(take_error(error, "could not read the session token"));
          if (!secret) return std::optional<std::string>{};
          std::string token(secret);
          secret_password_free(secret);
          return std::optional<std::string>(std::move(token));
        });
  }

  Status set(const std::string& token) override {
    auto schema = schema_;
    auto account = options_.account;
    auto label = options_.label;
    auto stored = run_bounded<bool>(options_.timeout, "could not store the session token",
                                    [schema, account, label, token](GCancellable* cancellable) -> Expected<bool> {
                                      GError* error = nullptr;
                                      const gboolean ok = secret_password_store_sync(
                                          schema.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), token.c_str(),
                                          cancellable, &error, "account", account.c_str(), nullptr);
                                      if (!ok || error) {
                                        return unexpected(take_error(error, "could not store the session token"));
                                      }
                                      return true;
                                    });
    if (!stored) return unexpected(stored.error());
    return {};
  }

  Status remove() override {
    auto schema = schema_;
    auto account = options_.account;
    auto removed = run_bounded<bool>(
        options_.timeout, "could not delete the session token",
        [schema, account](GCancellable* cancellable) -> Expected<bool> {
          GError* error = nullptr;
          const gboolean found =
              secret_password_clear_sync(schema.get(), cancellable, &error, "account", account.c_str(), nullptr);
          if (error) return unexpected(take_error(error, "could not delete the session token"));
          if (found) return true;
          // Nothing deleted and no error: either there was no entry (success)
          // or it sits in a locked collection, which the deletion does not see.
          GList* left = secret_password_search_sync(schema.get(), SECRET_SEARCH_ALL, cancellable, &error, "account",
                                                    account.c_str(), nullptr);
          if (error) return unexpected(take_error(error, "could not delete the session token"));
          const bool remains = left != nullptr;
          g_list_free_full(left, g_object_unref);
          if (remains) {
            return unexpected(std::string("could not delete the session token: the keyring that holds it is locked"));
          }
          return false;
        });
    if (!removed) return unexpected(removed.error());
    return {};
  }

 private:
  SecretServiceOptions options_;
  std::shared_ptr<SecretSchema> schema_;
};

}  // namespace

std::shared_ptr<CredentialStore> make_secret_service_credential_store(SecretServiceOptions options) {
  return std::make_shared<SecretServiceStore>(std::move(options));
}

}  // namespace tn::settings
