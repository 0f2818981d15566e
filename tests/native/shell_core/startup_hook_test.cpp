/*
 * Runs the startup hook against a shell with no windows and a settings file in a temporary data
 * folder, to check that page requests stay held until the sign-out after a version change has
 * written the settings. HookShell counts calls to hold_requests. When the returned hold is
 * dropped, it reads the settings file and fulfils a promise with what the file held.
 * MemoryCredentials keeps the session token in memory behind a mutex. The test seeds the file with
 * an older lastRunVersion and a user, registers SettingsStores, runs the hook, then checks the
 * token and the file as they were at release.
 */
#include "lib/startup_hook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "config/app_config.h"
#include "fixtures.h"
#include "shell/services/app_data_dir.h"
#include "shell/services/scheduler.h"
#include "shell/services/settings_store.h"

namespace tn {
namespace {

using nlohmann::json;

// A shell without windows that records when the hook's hold on page requests goes, and what the
// settings file held at that moment.
class HookShell final : public shell::ShellContext {
 public:
  explicit HookShell(std::filesystem::path settings_file) : settings_file_(std::move(settings_file)) {}
  shell::StateRegistry& state() override { return state_; }
  shell::Runtime& runtime() override { return runtime_; }
  std::filesystem::path resource_dir() const override { return "/nonexistent"; }
  const config::AppConfig& config() const override { return config_; }
  // Runs the function at once on the calling thread, so anything the hook posts to the main thread
  // finishes before the hook call returns.
  void post_to_main(std::function<void()> fn) override { fn(); }
  void emit_event(const std::string&, const json&, const std::optional<std::string>&, const std::string&) override {}
  std::vector<std::string> window_labels() const override { return {}; }
  shell::Service* service(const std::string&) override { return nullptr; }
  void exit(int) override {}

  // The hold is a null pointer with a custom deleter, which runs when the last copy is dropped,
  // the moment the hook lets page requests through. Each hold sets the one promise, so a second
  // released hold would throw std::future_error; the test expects exactly one.
  std::shared_ptr<void> hold_requests() override {
    ++holds;
    return std::shared_ptr<void>(nullptr, [this](void*) {
      std::ifstream in(settings_file_);
      // With exceptions off, a missing or half-written file parses to a discarded value rather
      // than throwing, which the is_object check then rejects.
      released.set_value(json::parse(in, nullptr, false));
    });
  }

  int holds = 0;
  std::promise<json> released;  // the settings file when the hold went

 private:
  std::filesystem::path settings_file_;
  shell::StateRegistry state_;
  shell::Runtime runtime_;
  config::AppConfig config_ = config::assemble_app_config();
};

// The session token in memory: the test never reaches a keyring, least of all a real user's.
class MemoryCredentials final : public settings::CredentialStore {
 public:
  explicit MemoryCredentials(std::string token) : token_(std::move(token)) {}
  Expected<std::optional<std::string>> get() override {
    std::lock_guard lock(mutex_);
    return token_;
  }
  Status set(const std::string& token) override {
    std::lock_guard lock(mutex_);
    token_ = token;
    return {};
  }
  Status remove() override {
    std::lock_guard lock(mutex_);
    token_.reset();
    return {};
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> token_;
};

TEST(StartupHook, PageRequestsWaitUntilTheVersionChangeSignOutHasWrittenTheSettings) {
  offline_whisper::testing::TempDir home;
  // Points the data folder at the temporary home so the settings file is resolved inside it and no
  // real user's data is touched.
  ASSERT_EQ(setenv("XDG_DATA_HOME", home.path().c_str(), 1), 0);
  auto folder = settings::app_data_dir(config::assemble_app_config().identifier);
  ASSERT_TRUE(folder.has_value());
  const auto file = *folder / settings::kSettingsFileName;
  HookShell shell(file);
  offline_whisper::testing::write_bytes(file, [] {
    // The stored version differs from config().version, which the hook is expected to write back;
    // "user" should be removed by the sign-out, and "storagePreference" kept.
    const std::string text = R"({"lastRunVersion":"0.0.1","user":{"id":"u1"},"storagePreference":"local"})";
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }());
  auto stores = std::make_shared<settings::SettingsStores>(settings::make_thread_scheduler());
  shell.state().manage(stores, "SettingsStores");

  auto released = shell.released.get_future();
  auto credentials = std::make_shared<MemoryCredentials>("old-session");
  startup_hook_with_credentials(shell, credentials);
  EXPECT_EQ(shell.holds, 1);
  // Blocks until the hold's deleter has run, so this hangs if the hook never releases its hold.
  const json at_release = released.get();
  // The sign-out deleted the token from the store it was given.
  const auto token = credentials->get();
  ASSERT_TRUE(token.has_value());
  EXPECT_FALSE(token->has_value());
  ASSERT_TRUE(at_release.is_object());
  // value() falls back to "" when the key is absent, so a dropped key fails the comparison instead
  // of throwing.
  EXPECT_EQ(at_release.value("lastRunVersion", ""), shell.config().version);
  EXPECT_FALSE(at_release.contains("user"));
  EXPECT_EQ(at_release.value("storagePreference", ""), "local");
}

}  // namespace
}  // namespace tn
