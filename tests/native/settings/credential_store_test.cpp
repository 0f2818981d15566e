// The credential store against a real Secret Service (gnome-keyring started unlocked inside a private
// D-Bus session by tests/env/start-keyring.sh). Test entries use a schema of their own, so a developer's
// real session token is never touched.
#include "shell/services/credential_store.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fake_shell.h"
#include "lib/mac_install_reset.h"
#include "manual_scheduler.h"
#include "shell/services/credential_store_service.h"
#include "temp_dir.h"

namespace tn::settings {
namespace {

using nlohmann::json;

// Real-component tests fail without a session bus, unless skipping was asked for explicitly.
#define REQUIRE_SESSION_BUS()                                                                       \
  do {                                                                                              \
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");                                      \
    if (!bus || !*bus) {                                                                            \
      const char* allow = std::getenv("TN_ALLOW_SKIP_REAL");                                        \
      if (allow && std::string(allow) == "1") GTEST_SKIP() << "no D-Bus session bus";               \
      FAIL() << "DBUS_SESSION_BUS_ADDRESS is not set: run inside tests/env/test-env.sh (a private " \
                "D-Bus session with gnome-keyring), or set TN_ALLOW_SKIP_REAL=1 to skip";           \
    }                                                                                               \
  } while (0)

SecretServiceOptions test_entry() {
  SecretServiceOptions options;
  options.schema = "com.kelmora.zorvane-desktop.session.test";
  options.account = "session-token-test-" + std::to_string(::getpid());
  options.label = "TavroNotes test entry";
  return options;
}

TEST(CredentialStoreKeyring, GetSetDeleteOfTheOneEntry) {
  REQUIRE_SESSION_BUS();
  auto store = make_secret_service_credential_store(test_entry());
  ASSERT_TRUE(store->remove()) << "start from no entry";

  auto missing = store->get();
  ASSERT_TRUE(missing.has_value()) << missing.error();
  EXPECT_FALSE(missing->has_value());

  const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJwbGFuVHlwZSI6ImVudGVycHJpc2UifQ.c2ln";
  auto stored = store->set(token);
  ASSERT_TRUE(stored) << stored.error();
  auto read = store->get();
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, token);

  ASSERT_TRUE(store->set("replacement"));
  EXPECT_EQ(*store->get(), "replacement") << "set replaces the entry";

  // A second store over the same entry (another window, or the start-up sign-out) sees the same value.
  EXPECT_EQ(*make_secret_service_credential_store(test_entry())->get(), "replacement");

  auto removed = store->remove();
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_FALSE(store->get()->has_value());
  auto removed_again = store->remove();
  EXPECT_TRUE(removed_again) << "deleting a missing entry succeeds: " << removed_again.error();
}

TEST(CredentialStoreKeyring, EntriesOfOtherAccountsAreLeftAlone) {
  REQUIRE_SESSION_BUS();
  auto ours = test_entry();
  auto theirs = test_entry();
  theirs.account += "-other";
  auto a = make_secret_service_credential_store(ours);
  auto b = make_secret_service_credential_store(theirs);
  ASSERT_TRUE(a->set("ours"));
  ASSERT_TRUE(b->set("theirs"));
  ASSERT_TRUE(a->remove());
  EXPECT_EQ(*b->get(), "theirs");
  ASSERT_TRUE(b->remove());
}

TEST(CredentialStoreKeyring, ServiceOperationsAnswerThePages) {
  REQUIRE_SESSION_BUS();
  testing::FakeShell shell;
  auto service = shell::make_credential_store_service(make_secret_service_credential_store(test_entry()));
  EXPECT_EQ(service->name(), "credential-store");

  auto deleted = shell.call(*service, "delete", json::object());
  ASSERT_TRUE(deleted.ok) << deleted.error;
  EXPECT_EQ(deleted.value, nullptr);
  EXPECT_EQ(shell.call(*service, "get", json::object()).value, nullptr);
  auto set = shell.call(*service, "set", {{"value", "tok.en.value"}}, "floater");
  ASSERT_TRUE(set.ok) << set.error;
  EXPECT_EQ(set.value, nullptr);
  EXPECT_EQ(shell.call(*service, "get", json::object(), "main").value, "tok.en.value");
  EXPECT_TRUE(shell.call(*service, "delete", json::object()).ok);
  EXPECT_TRUE(shell.call(*service, "delete", json::object()).ok);
  EXPECT_EQ(shell.call(*service, "get", json::object()).value, nullptr);

  auto bad = shell.call(*service, "set", {{"value", 42}});
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("`value` must be a text"), std::string::npos) << bad.error;
  EXPECT_FALSE(shell.call(*service, "peek", json::object()).ok);
}

TEST(CredentialStoreKeyring, StartUpSignOutDeletesTheTokenFromTheKeyring) {
  REQUIRE_SESSION_BUS();
  testing::TempDir dir;
  const auto file = dir.path() / kSettingsFileName;
  testing::write_text(file, R"({"lastRunVersion":"1.0.1","user":{"id":7}})");
  auto options = test_entry();
  options.timeout = kSignOutTokenTimeout;
  auto credentials = make_secret_service_credential_store(options);
  ASSERT_TRUE(credentials->set("old-session-token"));

  SettingsStores stores(std::make_shared<testing::ManualScheduler>());
  ::testing::internal::CaptureStderr();
  sign_out_after_version_change(stores, file, *credentials, "1.0.2");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  auto token = credentials->get();
  ASSERT_TRUE(token.has_value()) << token.error();
  EXPECT_FALSE(token->has_value());
  EXPECT_EQ(json::parse(testing::read_text(file)), (json{{"lastRunVersion", "1.0.2"}}));
}

// Locks the default collection of the keyring for as long as it lives (gnome-keyring locks and
// unlocks a plain-text keyring without a prompt).
class LockedKeyring {
 public:
  LockedKeyring() { locked_ = call("Lock"); }
  ~LockedKeyring() { call("Unlock"); }
  LockedKeyring(const LockedKeyring&) = delete;
  LockedKeyring& operator=(const LockedKeyring&) = delete;
  bool locked() const { return locked_; }

 private:
  static bool call(const char* method) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
      g_clear_error(&error);
      return false;
    }
    const char* collections[] = {"/org/freedesktop/secrets/aliases/default", nullptr};
    GVariant* answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", method,
        g_variant_new("(^ao)", collections), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (!answer) {
      g_clear_error(&error);
      return false;
    }
    g_variant_unref(answer);
    return true;
  }
  bool locked_ = false;
};

// A keyring that refuses the deletion must not be reported as a deleted token.
TEST(CredentialStoreKeyring, ALockedKeyringRefusesTheDeleteAndKeepsTheEntry) {
  REQUIRE_SESSION_BUS();
  auto store = make_secret_service_credential_store(test_entry());
  ASSERT_TRUE(store->set("kept-by-the-lock"));
  {
    LockedKeyring lock;
    ASSERT_TRUE(lock.locked());
    auto removed = store->remove();
    ASSERT_FALSE(removed);
    EXPECT_NE(removed.error().find("could not delete the session token"), std::string::npos) << removed.error();
    EXPECT_EQ(removed.error().find("kept-by-the-lock"), std::string::npos);
  }
  auto token = store->get();
  ASSERT_TRUE(token.has_value()) << token.error();
  EXPECT_EQ(*token, std::optional<std::string>("kept-by-the-lock"));
  EXPECT_TRUE(store->remove());
}

// Stops the test environment's own gnome-keyring daemon (SIGSTOP) for as long as it lives: calls
// reach it and wait, and it handles them in order once it goes on.
class PausedKeyring {
 public:
  PausedKeyring() : pid_(daemon_pid()) {
    if (pid_ > 0 && ::kill(pid_, SIGSTOP) != 0) pid_ = 0;
  }
  ~PausedKeyring() { resume(); }
  PausedKeyring(const PausedKeyring&) = delete;
  PausedKeyring& operator=(const PausedKeyring&) = delete;
  bool paused() const { return pid_ > 0; }
  void resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    pid_ = 0;
  }

 private:
  static pid_t daemon_pid() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
      g_clear_error(&error);
      return 0;
    }
    GVariant* answer =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (!answer) {
      g_clear_error(&error);
      return 0;
    }
    guint32 pid = 0;
    g_variant_get(answer, "(u)", &pid);
    g_variant_unref(answer);
    return static_cast<pid_t>(pid);
  }
  pid_t pid_ = 0;
};

// Reads through `store` once the service answers again (a read that times out is tried again).
Expected<std::optional<std::string>> read_when_answered(CredentialStore& store) {
  Expected<std::optional<std::string>> got = store.get();
  for (int attempt = 0; attempt < 50 && !got && got.error().find("did not answer") != std::string::npos; ++attempt) {
    got = store.get();
  }
  return got;
}

// The service took the write but answered after the caller's bound: the caller was told it failed,
// so the token must not be found afterwards (by a later start, after a sign-out, …).
TEST(CredentialStoreKeyring, AStoreThatTimedOutNeverLandsLater) {
  REQUIRE_SESSION_BUS();
  auto options = test_entry();
  options.timeout = std::chrono::milliseconds(500);
  auto store = make_secret_service_credential_store(options);
  // The connection and the secret session are open before the daemon stops: the store is then the
  // one call that waits.
  ASSERT_TRUE(store->set("warm-up"));
  ASSERT_TRUE(store->remove());
  {
    PausedKeyring paused;
    ASSERT_TRUE(paused.paused()) << "could not find or stop the keyring daemon";
    auto stored = store->set("late-session-token");
    ASSERT_FALSE(stored);
    EXPECT_NE(stored.error().find("did not answer within 500 ms"), std::string::npos) << stored.error();
    EXPECT_EQ(stored.error().find("late-session-token"), std::string::npos);
  }
  auto token = read_when_answered(*store);
  ASSERT_TRUE(token.has_value()) << token.error();
  EXPECT_EQ(*token, std::nullopt);
  auto fresh = make_secret_service_credential_store(test_entry())->get();
  ASSERT_TRUE(fresh.has_value()) << fresh.error();
  EXPECT_EQ(*fresh, std::nullopt);

  // A later store that answers in time is kept.
  ASSERT_TRUE(store->set("in-time"));
  EXPECT_EQ(*read_when_answered(*store), std::optional<std::string>("in-time"));
  EXPECT_TRUE(store->remove());
}

// One copy in an open collection and one in a locked one: deleting the open copy is not a sign-out.
TEST(CredentialStoreKeyring, ADeleteThatLeavesALockedCopyReportsIt) {
  REQUIRE_SESSION_BUS();
  const auto options = test_entry();
  auto store = make_secret_service_credential_store(options);
  ASSERT_TRUE(store->set("copy-in-the-default-keyring"));
  {
    // A second copy of the same entry in the daemon's session collection (held in memory, open).
    SecretSchema* schema = secret_schema_new(options.schema.c_str(), SECRET_SCHEMA_NONE, "account",
                                             SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    GError* error = nullptr;
    const gboolean ok = secret_password_store_sync(schema, SECRET_COLLECTION_SESSION, "TavroNotes test copy",
                                                   "copy-in-the-session-keyring", nullptr, &error, "account",
                                                   options.account.c_str(), nullptr);
    secret_schema_unref(schema);
    ASSERT_TRUE(ok) << (error ? error->message : "");
  }
  {
    LockedKeyring lock;
    ASSERT_TRUE(lock.locked());
    auto removed = store->remove();
    ASSERT_FALSE(removed) << "the copy in the locked keyring is still there";
    EXPECT_NE(removed.error().find("could not delete the session token"), std::string::npos) << removed.error();
    EXPECT_NE(removed.error().find("locked"), std::string::npos) << removed.error();
    EXPECT_EQ(removed.error().find("copy-in-the"), std::string::npos);
  }
  auto token = store->get();
  ASSERT_TRUE(token.has_value()) << token.error();
  EXPECT_EQ(*token, std::optional<std::string>("copy-in-the-default-keyring"));
  EXPECT_TRUE(store->remove());
  EXPECT_EQ(*store->get(), std::nullopt);
}

// A session bus that accepts connections and never answers: every call must still come back, with
// an error, once its bound has passed. Runs in a fresh process (a death-test child), because GLib
// keeps the first session-bus connection for the life of a process.
void call_against_a_silent_bus() {
  testing::TempDir dir;
  const std::string socket_path = (dir.path() / "silent-bus").string();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0) {
    std::exit(2);
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket_path).c_str(), 1);

  auto options = test_entry();
  options.timeout = std::chrono::milliseconds(300);
  auto store = make_secret_service_credential_store(options);
  const auto got = store->get();
  const auto removed = store->remove();
  const auto stored = store->set("never-shown-token");
  const bool all_bounded = !got.has_value() && !removed && !stored &&
                           got.error().find("did not answer within 300 ms") != std::string::npos &&
                           stored.error().find("never-shown-token") == std::string::npos;
  std::fprintf(stderr, "%s\n", got.has_value() ? "answered" : got.error().c_str());
  std::_Exit(all_bounded ? 0 : 1);
}

TEST(CredentialStoreBound, SilentSecretServiceGivesAnErrorInsteadOfHanging) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(call_against_a_silent_bus(), ::testing::ExitedWithCode(0), "did not answer within 300 ms");
}

}  // namespace
}  // namespace tn::settings
