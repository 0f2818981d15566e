/*
 * Tests sign_out_after_version_change, which compares the settings file's "lastRunVersion" with
 * the running version at start. On a first launch or any difference, it removes the session token
 * from the credential store, drops "user" and writes the new version, keeping every other key; on
 * a match, it writes nothing. A failed token removal is reported on standard error and leaves
 * "signedOut": true, which makes later starts retry. The fixture pairs a MemoryCredentialStore
 * that can be made unreachable with a ManualScheduler clock, so the SettingsStores' delayed work
 * follows the test's time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "lib/mac_install_reset.h"
#include "manual_scheduler.h"
#include "temp_dir.h"

namespace tn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using settings::testing::ManualScheduler;
using settings::testing::read_text;
using settings::testing::TempDir;
using settings::testing::write_text;

// An in-memory credential store that records the calls and can be made to fail.
class MemoryCredentialStore final : public settings::CredentialStore {
 public:
  // Returns the token held, or an empty optional when none is set; it never fails.
  Expected<std::optional<std::string>> get() override { return token; }
  Status set(const std::string& value) override {
    token = value;
    return {};
  }
  Status remove() override {
    ++removals;
    // Counts the attempt even when it fails, and leaves the token in place as a silent secret
    // service would.
    if (unreachable) return unexpected(std::string("the secret service did not answer within 3000 ms"));
    token.reset();
    return {};
  }

  std::optional<std::string> token;
  bool unreachable = false;
  int removals = 0;
};

constexpr const char* kVersion = "1.0.2";

class InstallResetTest : public ::testing::Test {
 protected:
  // Runs the sign-out and returns what it said on standard error.
  std::string sign_out() {
    ::testing::internal::CaptureStderr();
    sign_out_after_version_change(stores, file, credentials, kVersion);
    return ::testing::internal::GetCapturedStderr();
  }
  json file_json() { return json::parse(read_text(file)); }

  TempDir dir;
  // The file sits in a subfolder that does not exist yet, so the first-launch case also shows that
  // the folder gets created.
  fs::path file = dir.path() / "com.kelmora.zorvane-desktop" / settings::kSettingsFileName;
  // The one clock behind every SettingsStores a test makes, including the per-round ones.
  std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
  settings::SettingsStores stores{clock};
  MemoryCredentialStore credentials;
};

TEST_F(InstallResetTest, FirstLaunchWritesTheVersionAndCreatesTheFile) {
  EXPECT_EQ(sign_out(), "");
  // With no file at all, the result holds only the new version, and the store is still asked once
  // to remove the token.
  EXPECT_EQ(file_json(), (json{{"lastRunVersion", kVersion}}));
  EXPECT_EQ(credentials.removals, 1);
}

// Any "lastRunVersion" other than the exact version text signs the user out and keeps other keys.
TEST_F(InstallResetTest, DifferentVersionSignsOutAndKeepsTheOtherKeys) {
  const json others = {{"preferredLanguage:7", "German"},
                       {"preferredLanguage", "French"},
                       {"storagePreference", "drive"},
                       {"pendingRecordingSync", json::array({{{"kind", "register-local"}}})},
                       {"pendingUserMode", {{"mode", "enterprise"}, {"at", 1}, {"email", "a@b.c"}}}};
  // The comparison is by exact text: a trailing space, a prefix, numbers, null, booleans, arrays
  // and objects all differ from "1.0.2" and trigger the sign-out.
  const json last_versions[] = {"1.0.1",
                                "1.0.3",
                                "1.0.2 ",
                                "v1.0.2",
                                102,
                                1.02,
                                nullptr,
                                true,
                                json::array({"1.0.2"}),
                                json{{"version", "1.0.2"}}};
  for (const auto& last : last_versions) {
    json content = others;
    content["lastRunVersion"] = last;
    content["user"] = {{"id", 7}, {"email", "a@b.c"}};
    write_text(file, content.dump());
    credentials.token = "header.payload.signature";
    settings::SettingsStores fresh{clock};  // each round is a new launch

    ::testing::internal::CaptureStderr();
    sign_out_after_version_change(fresh, file, credentials, kVersion);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << last;

    json expected = others;
    expected["lastRunVersion"] = kVersion;
    // "user" is gone from the result while every other key survives unchanged.
    EXPECT_EQ(file_json(), expected) << "lastRunVersion was " << last;
    EXPECT_FALSE(credentials.token.has_value()) << last;
  }
}

TEST_F(InstallResetTest, SameVersionWritesNothingAndKeepsTheModificationTime) {
  const std::string content = R"({"lastRunVersion": "1.0.2", "user": {"id": 7}})";
  write_text(file, content);
  // Sets both access and modification time to a fixed past value, so any rewrite would show as a
  // newer mtime.
  const struct utimbuf old_times { 1'000'000'000, 1'000'000'000 };
  ASSERT_EQ(::utime(file.c_str(), &old_times), 0);
  credentials.token = "still.signed.in";

  EXPECT_EQ(sign_out(), "");
  // Advancing the clock and flushing lets any delayed save run before the file is checked.
  clock->advance(std::chrono::seconds(10));
  stores.flush_all();

  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1'000'000'000);
  EXPECT_EQ(read_text(file), content);
  EXPECT_EQ(credentials.token, "still.signed.in");
  // On a matching version, the store is not even asked to remove anything.
  EXPECT_EQ(credentials.removals, 0);
}

TEST_F(InstallResetTest, MissingTokenIsNoObstacle) {
  write_text(file, R"({"lastRunVersion":"1.0.1","user":{"id":7}})");
  credentials.token.reset();
  EXPECT_EQ(sign_out(), "");
  EXPECT_EQ(file_json(), (json{{"lastRunVersion", kVersion}}));
}

TEST_F(InstallResetTest, UnreachableCredentialStoreIsReportedAndTheFileIsStillUpdated) {
  write_text(file, R"({"lastRunVersion":"1.0.1","user":{"id":7}})");
  credentials.token = "secret-token-text";
  credentials.unreachable = true;
  const std::string said = sign_out();
  EXPECT_EQ(said,
            "[install-reset] could not delete the session token: the secret service did not answer within 3000 ms\n");
  // The message names the failure but never the token itself.
  EXPECT_EQ(said.find("secret-token-text"), std::string::npos);
  // The token left in the store is marked as signed out, so no page signs in with it.
  EXPECT_EQ(file_json(), (json{{"lastRunVersion", kVersion}, {"signedOut", true}}));
}

// A sign-out that could not delete the token left the mark: every start tries the deletion again
// and clears the mark only once the token is gone.
TEST_F(InstallResetTest, SignedOutMarkRetriesTheDeletionAtEveryStart) {
  struct Case {
    const char* name;
    bool unreachable;
    json expected_file;
    const char* expected_said;
  };
  const Case cases[] = {
      {"deleted", false, json{{"lastRunVersion", kVersion}, {"storagePreference", "drive"}}, ""},
      {"still unreachable", true,
       json{{"lastRunVersion", kVersion}, {"signedOut", true}, {"storagePreference", "drive"}},
       "[install-reset] could not delete the session token: the secret service did not answer within 3000 ms\n"},
  };
  for (const Case& c : cases) {
    settings::SettingsStores fresh{clock};
    // The version already matches, yet "signedOut" forces a new removal attempt.
    write_text(file, R"({"lastRunVersion":"1.0.2","signedOut":true,"storagePreference":"drive"})");
    // Reset to a fresh store so the removal count starts at zero for each case.
    credentials = MemoryCredentialStore{};
    credentials.token = "left-behind";
    credentials.unreachable = c.unreachable;
    ::testing::internal::CaptureStderr();
    sign_out_after_version_change(fresh, file, credentials, kVersion);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected_said) << c.name;
    EXPECT_EQ(credentials.removals, 1) << c.name;
    // A successful removal clears both the token and the mark; an unreachable store keeps both,
    // and the message is printed again.
    EXPECT_EQ(credentials.token.has_value(), c.unreachable) << c.name;
    EXPECT_EQ(file_json(), c.expected_file) << c.name;
  }
}

struct UnreadableCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* error_part;
};

TEST_F(InstallResetTest, UnreadableFileSkipsWithItsMessageAndLeavesTheFile) {
  // Each case makes the file unreadable in its own way. The sign-out must then log exactly one
  // line with the fixed prefix and change neither the file nor the token.
  const UnreadableCase cases[] = {
      {"not JSON", [](const fs::path& f) { write_text(f, R"({"lastRunVersion": "1.0.1",)"); }, "not valid JSON"},
      {"not an object", [](const fs::path& f) { write_text(f, R"(["1.0.1"])"); }, "not an object"},
      {"a folder", [](const fs::path& f) { fs::create_directories(f); }, "could not read"},
      // Valid JSON, but saving a value nested this deep would overflow the stack at every start.
      {"nested too deeply",
       [](const fs::path& f) {
         // Opens a million nested arrays inside an otherwise complete object; the store must
         // refuse it with a message containing "levels deep".
         write_text(f, R"({"lastRunVersion":"1.0.1","pendingRecordingSync":)" + std::string(1000000, '[') +
                           std::string(1000000, ']') + "}");
       },
       "levels deep"},
  };
  for (const auto& c : cases) {
    // Removing the whole folder gives each case a clean start, since the "a folder" case leaves a
    // directory where the file goes.
    fs::remove_all(file.parent_path());
    c.make(file);
    const std::string before = fs::is_regular_file(file) ? read_text(file) : "";
    credentials.token = "kept";
    settings::SettingsStores fresh{clock};

    ::testing::internal::CaptureStderr();
    sign_out_after_version_change(fresh, file, credentials, kVersion);
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(said.rfind("[install-reset] could not open store, skipping: ", 0), 0u) << c.name << ": " << said;
    EXPECT_NE(said.find(c.error_part), std::string::npos) << c.name << ": " << said;
    EXPECT_EQ(said.back(), '\n');
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    if (fs::is_regular_file(file)) {
      EXPECT_EQ(read_text(file), before) << c.name;
    }
    EXPECT_EQ(credentials.token, "kept") << c.name;
    // Afterwards the folder holds exactly one entry, so no temporary or set-aside copy is left
    // next to the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1) << c.name;
  }
}

TEST_F(InstallResetTest, FailedSaveIsReportedAndTheFileKeepsItsOldContent) {
  const std::string content = R"({"lastRunVersion":"1.0.1","user":{"id":7}})";
  write_text(file, content);
  fs::path blocker = file;
  blocker += ".tmp";
  // A directory with the name of the save's temporary file makes the save fail, while the token
  // removal still goes ahead.
  fs::create_directories(blocker);  // the temporary file cannot be created
  credentials.token = "t";

  const std::string said = sign_out();
  EXPECT_EQ(said.rfind("[install-reset] could not save store: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(read_text(file), content);
  // The token removal still succeeds even though the save fails.
  EXPECT_FALSE(credentials.token.has_value());
}

// The pages reach the very store the sign-out changed: no stale copy can bring "user" back.
TEST_F(InstallResetTest, PagesShareTheStoreTheSignOutChanged) {
  write_text(file, R"({"lastRunVersion":"1.0.1","user":{"id":7}})");
  // The page opens the same file through the fixture's SettingsStores before the sign-out runs,
  // and must see the sign-out's changes through that handle.
  auto page = stores.open(file, settings::DamagedFilePolicy::kSetAside);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(sign_out(), "");
  EXPECT_FALSE((*page)->has("user"));
  ASSERT_TRUE((*page)->set("storagePreference", "local"));
  // The page's change reaches the file once the clock moves on by 100 ms; the file then holds the
  // new version plus the page's key, and no "user".
  clock->advance(std::chrono::milliseconds(100));
  EXPECT_EQ(file_json(), (json{{"lastRunVersion", kVersion}, {"storagePreference", "local"}}));
}

TEST(InstallResetDataFolder, TheProgramsCallUsesTheDataFolderOfTheIdentifier) {
  TempDir dir;
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  settings::SettingsStores stores(std::make_shared<ManualScheduler>());
  MemoryCredentialStore credentials;
  sign_out_after_version_change(stores, credentials, "com.kelmora.zorvane-desktop", kVersion);
  // The expected path is data folder, then identifier, then the settings file name.
  const fs::path file = dir.path() / "com.kelmora.zorvane-desktop" / "zorvane-desktop.json";
  EXPECT_EQ(json::parse(read_text(file)), (json{{"lastRunVersion", kVersion}}));
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace tn
