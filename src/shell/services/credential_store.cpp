#include "shell/services/credential_store.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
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

// The calls of one store, run one at a time and in order on a thread of their own. The caller waits
// at most its bound for an answer. A call that has not started by then never runs; one that is
// running is cancelled and, once it returns, its `undo` runs before any later call, so a write the
// caller was told had failed cannot land after it (nor after a later deletion).
class KeyringLine {
 public:
  KeyringLine() : state_(std::make_shared<State>()) {}
  ~KeyringLine() {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_all();
    const bool idle = !state_->busy;
    lock.unlock();
    if (!worker_.joinable()) return;
    // A call that ignores its cancellation keeps the thread; it ends on its own (it owns its state).
    if (idle) {
      worker_.join();
    } else {
      worker_.detach();
    }
  }
  KeyringLine(const KeyringLine&) = delete;
  KeyringLine& operator=(const KeyringLine&) = delete;

  template <typename R>
  Expected<R> run(milliseconds timeout, const std::string& what, std::function<Expected<R>(GCancellable*)> work,
                  std::function<void()> undo = nullptr) {
    struct Call {
      std::optional<Expected<R>> result;
      bool abandoned = false;
      GCancellable* cancellable = g_cancellable_new();
      ~Call() { g_object_unref(cancellable); }
    };
    auto call = std::make_shared<Call>();
    auto state = state_;
    Job job = [call, state, work = std::move(work), undo = std::move(undo)] {
      {
        std::lock_guard lock(state->mutex);
        if (call->abandoned) return;  // given up before it started: it never runs
      }
      auto result = work(call->cancellable);
      bool abandoned = false;
      {
        std::lock_guard lock(state->mutex);
        abandoned = call->abandoned;
        if (!abandoned) call->result.emplace(std::move(result));
        state->answered.notify_all();
      }
      // Cancelled or not, the service may have done it: take it back before the next call runs.
      if (abandoned && undo) undo();
    };
    if (auto started = submit(std::move(job)); !started) return unexpected(what + ": " + started.error());

    std::unique_lock lock(state_->mutex);
    if (!state_->answered.wait_for(lock, timeout, [&] { return call->result.has_value(); })) {
      call->abandoned = true;
      g_cancellable_cancel(call->cancellable);
      return unexpected(what + ": the secret service did not answer within " + std::to_string(timeout.count()) + " ms");
    }
    return std::move(*call->result);
  }

 private:
  using Job = std::function<void()>;
  struct State {
    std::mutex mutex;
    std::condition_variable wake;      // a job was queued, or the line stops
    std::condition_variable answered;  // a job finished
    std::deque<Job> jobs;
    bool busy = false;
    bool stopping = false;
  };

  Status submit(Job job) {
    std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
    state_->wake.notify_one();
    if (worker_.joinable()) return {};
    try {
      worker_ = std::thread(serve, state_);
    } catch (const std::system_error& e) {
      state_->jobs.clear();
      return unexpected(std::string(e.what()));
    }
    return {};
  }

  static void serve(std::shared_ptr<State> state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
      state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
      if (state->jobs.empty()) return;
      Job job = std::move(state->jobs.front());
      state->jobs.pop_front();
      state->busy = true;
      lock.unlock();
      job();
      lock.lock();
      state->busy = false;
    }
  }

  std::shared_ptr<State> state_;
  std::thread worker_;
};

// Takes back a token stored by a call whose caller was told it failed, unless the entry now holds
// another token. Waits as long as the service needs: later calls queue behind it.
void withdraw_store(const std::shared_ptr<SecretSchema>& schema, const std::string& account, const std::string& token) {
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema.get(), nullptr, &error, "account", account.c_str(), nullptr);
    if (error) {
      g_error_free(error);
      continue;
    }
    if (secret == nullptr) return;  // it did not land
    const bool ours = token == secret;
    secret_password_free(secret);
    if (!ours) return;
    secret_password_clear_sync(schema.get(), nullptr, &error, "account", account.c_str(), nullptr);
    if (!error) {
      std::fprintf(stderr, "[credential-store] a session token stored after its call timed out was deleted\n");
      return;
    }
    g_error_free(error);
  }
  std::fprintf(stderr, "[credential-store] could not delete a session token stored after its call timed out\n");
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
    return line_.run<std::optional<std::string>>(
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

  // A store that times out is taken back once it returns: the caller was told it failed, and a
  // sign-out after that must not find the token again.
  Status set(const std::string& token) override {
    auto schema = schema_;
    auto account = options_.account;
    auto label = options_.label;
    auto stored = line_.run<bool>(
        options_.timeout, "could not store the session token",
        [schema, account, label, token](GCancellable* cancellable) -> Expected<bool> {
          GError* error = nullptr;
          const gboolean ok =
              secret_password_store_sync(schema.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), token.c_str(),
                                         cancellable, &error, "account", account.c_str(), nullptr);
          if (!ok || error) return unexpected(take_error(error, "could not store the session token"));
          return true;
        },
        [schema, account, token] { withdraw_store(schema, account, token); });
    if (!stored) return unexpected(stored.error());
    return {};
  }

  // Succeeds only when no copy of the entry is left anywhere, locked collections included.
  Status remove() override {
    auto schema = schema_;
    auto account = options_.account;
    auto removed = line_.run<bool>(
        options_.timeout, "could not delete the session token",
        [schema, account](GCancellable* cancellable) -> Expected<bool> {
          GError* error = nullptr;
          secret_password_clear_sync(schema.get(), cancellable, &error, "account", account.c_str(), nullptr);
          if (error) return unexpected(take_error(error, "could not delete the session token"));
          // The deletion sees unlocked copies only; a copy in a locked collection stays behind.
          GList* left = secret_password_search_sync(schema.get(), SECRET_SEARCH_ALL, cancellable, &error, "account",
                                                    account.c_str(), nullptr);
          if (error) return unexpected(take_error(error, "could not delete the session token"));
          const auto remaining = g_list_length(left);
          g_list_free_full(left, g_object_unref);
          if (remaining > 0) {
            return unexpected("could not delete the session token: the keyring that holds " +
                              std::string(remaining == 1 ? "a copy" : std::to_string(remaining) + " copies") +
                              " is locked");
          }
          return true;
        });
    if (!removed) return unexpected(removed.error());
    return {};
  }

 private:
  SecretServiceOptions options_;
  std::shared_ptr<SecretSchema> schema_;
  KeyringLine line_;
};

}  // namespace

std::shared_ptr<CredentialStore> make_secret_service_credential_store(SecretServiceOptions options) {
  return std::make_shared<SecretServiceStore>(std::move(options));
}

}  // namespace tn::settings
