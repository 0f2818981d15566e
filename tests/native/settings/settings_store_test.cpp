/*
 * Tests the settings store and its registry against a real temporary folder, using a manual
 * scheduler so debounced saves run only when a test advances the clock. The fixture's file sits in
 * a "data" subfolder that does not exist yet, so tests can check that opening alone creates
 * nothing. The cases cover debounce timing, whole-file replacement and kept permissions, one
 * shared store per file however its path is spelled, both policies for damaged or unreadable
 * files, and what reload, remove and clear report. They also cover saving when the registry is
 * released, a scheduler backed by a real thread, and a forked writer killed in the middle of
 * saving.
 */
#include "shell/services/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "manual_scheduler.h"
#include "shell/services/settings_value_bounds.h"
#include "temp_dir.h"

namespace tn::settings {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::milliseconds;
using testing::ManualScheduler;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

class SettingsStoreTest : public ::testing::Test {
 protected:
  // Opens through the fixture's registry. On failure it records a non-fatal failure that shows the
  // error and returns null instead of a store. The default kFail policy makes a damaged file fail
  // the open.
  std::shared_ptr<SettingsStore> open_store(DamagedFilePolicy policy = DamagedFilePolicy::kFail) {
    auto store = stores.open(file, policy);
    EXPECT_TRUE(store.has_value()) << (store ? "" : store.error());
    return store ? *store : nullptr;
  }
  // Parses the file as it is on disk. If the file is missing or is not JSON, the exception fails
  // the test.
  json file_json() { return json::parse(read_text(file)); }

  TempDir dir;
  // The "data" folder is not created here, so the store's first save must create it.
  fs::path file = dir.path() / "data" / kSettingsFileName;
  // One manual clock is shared by the fixture's registry, so every debounce timer of a store
  // opened here waits for advance().
  std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
  SettingsStores stores{clock};
};

// Opening a missing file must not schedule a save: even after a full second, neither the file nor
// its parent folder exists.
TEST_F(SettingsStoreTest, MissingFileIsAnEmptyStoreAndOpeningWritesNothing) {
  auto store = open_store();
  EXPECT_EQ(store->length(), 0u);
  EXPECT_FALSE(store->get("user").has_value());
  clock->advance(milliseconds(1000));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(file.parent_path()));
}

// Timeline: the set at 0 schedules a save due at 100. At 99 the second set replaces it with one
// due at 199. Advancing to 100 would run the first save if it were still queued. At 198 nothing is
// written yet, and at 199 one save writes both keys and leaves no pending task.
TEST_F(SettingsStoreTest, SavesOnceOneHundredMillisecondsAfterTheLastChange) {
  auto store = open_store();
  ASSERT_TRUE(store->set("a", 1));
  clock->advance(milliseconds(99));
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(store->set("b", "two"));  // re-arms: due at 199 ms
  clock->advance(milliseconds(1));
  EXPECT_FALSE(fs::exists(file)) << "the first change's save was not replaced by the second";
  clock->advance(milliseconds(98));
  EXPECT_FALSE(fs::exists(file));
  clock->advance(milliseconds(1));
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(file_json(), (json{{"a", 1}, {"b", "two"}}));
  EXPECT_FALSE(store->has_unsaved_changes());
  EXPECT_EQ(clock->pending(), 0u);
}

// Keys the test never touches keep their nested values when another key is removed and the object
// is written back.
TEST_F(SettingsStoreTest, ReadsExistingObjectAndKeepsUnknownKeys) {
  write_text(file, R"({"storagePreference":"drive","pendingRecordingSync":[{"id":1}],"x":{"nested":true}})");
  auto store = open_store();
  EXPECT_EQ(store->get("storagePreference"), json("drive"));
  store->remove("storagePreference");
  ASSERT_TRUE(store->save());
  EXPECT_EQ(file_json(), (json{{"pendingRecordingSync", json::array({{{"id", 1}}})}, {"x", {{"nested", true}}}}));
}

// After the save the folder holds only the settings file, so the temporary file used for the
// replacement is gone. A newly created file gets owner read and write only (0600).
TEST_F(SettingsStoreTest, SaveReplacesTheFileWithoutLeavingATemporaryFile) {
  auto store = open_store();
  ASSERT_TRUE(store->set("k", "v"));
  ASSERT_TRUE(store->save());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{kSettingsFileName});
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// An existing file with mode 0640 keeps that mode after a save, instead of the 0600 a new file
// gets.
TEST_F(SettingsStoreTest, SaveKeepsThePermissionsOfAnExistingFile) {
  write_text(file, "{}");
  ::chmod(file.c_str(), 0640);
  auto store = open_store();
  ASSERT_TRUE(store->set("k", 1));
  ASSERT_TRUE(store->save());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SettingsStoreTest, EveryOpeningOfOneFileSharesOneStore) {
  auto first = open_store();
  // A path with an extra "." segment, opened under another policy, still returns the very same
  // store object, so both holders edit one in-memory object.
  auto second = stores.open(dir.path() / "data" / "." / kSettingsFileName, DamagedFilePolicy::kSetAside);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first.get(), second->get());

  // Two holders (two windows) writing different keys: both survive the automatic save.
  ASSERT_TRUE(first->set("storagePreference", "local"));
  ASSERT_TRUE((*second)->set("preferredLanguage:7", "German"));
  // One 100 ms advance runs one save that holds both holders' keys.
  clock->advance(milliseconds(100));
  EXPECT_EQ(file_json(), (json{{"storagePreference", "local"}, {"preferredLanguage:7", "German"}}));
}

// The name labels each instantiated test, and the content is what gets written to the file.
struct DamagedCase {
  const char* name;
  std::string content;
};

// Lets gtest print a case by its name instead of dumping its bytes, some of which are huge or
// binary.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

// An object whose one value nests a million arrays: valid JSON, but far too deep to copy or save.
std::string deeply_nested() { return "{\"user\":" + std::string(1000000, '[') + std::string(1000000, ']') + "}"; }

// Each TEST_P below runs once for every DamagedCase in the instantiation further down.
class DamagedFileTest : public SettingsStoreTest, public ::testing::WithParamInterface<DamagedCase> {};

// Under kFail the open fails, the error names the file's path, and the damaged bytes stay exactly
// as written.
TEST_P(DamagedFileTest, FailPolicyLeavesTheFileAsItIs) {
  write_text(file, GetParam().content);
  auto store = stores.open(file, DamagedFilePolicy::kFail);
  ASSERT_FALSE(store.has_value());
  EXPECT_NE(store.error().find(file.string()), std::string::npos) << store.error();
  EXPECT_EQ(read_text(file), GetParam().content);
}

// Under kSetAside the bad file is renamed, a "[store] " line naming a ".corrupt-" file goes to
// stderr, and the store opens empty.
TEST_P(DamagedFileTest, SetAsidePolicyKeepsTheBadFileAndStartsEmpty) {
  write_text(file, GetParam().content);
  ::testing::internal::CaptureStderr();
  auto store = stores.open(file, DamagedFilePolicy::kSetAside);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(store.has_value()) << store.error();
  EXPECT_EQ((*store)->length(), 0u);
  EXPECT_NE(said.find("[store] "), std::string::npos);
  EXPECT_NE(said.find(".corrupt-"), std::string::npos) << said;

  fs::path aside;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    // rfind at position 0 is a prefix test: it matches only names that begin with the settings
    // file name followed by ".corrupt-".
    if (entry.path().filename().string().rfind(std::string(kSettingsFileName) + ".corrupt-", 0) == 0) {
      aside = entry.path();
    }
  }
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(read_text(aside), GetParam().content);
  EXPECT_FALSE(fs::exists(file));

  // Saving after the set-aside writes a fresh file at the original path and leaves the set-aside
  // copy unchanged.
  ASSERT_TRUE((*store)->set("user", json{{"id", 1}}));
  ASSERT_TRUE((*store)->save());
  EXPECT_EQ(file_json(), (json{{"user", {{"id", 1}}}}));
  EXPECT_EQ(read_text(aside), GetParam().content);
}

// The cases are content that fails to parse, content that parses to something other than an
// object, content nested too deeply, and content with a NUL byte. The nul_byte string passes its
// length, 20, so the bytes after the NUL are kept; a C-string constructor would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(Contents, DamagedFileTest,
                         ::testing::Values(DamagedCase{"truncated", R"({"user": {"id": 1)"}, DamagedCase{"empty", ""},
                                           DamagedCase{"array", "[1, 2]"}, DamagedCase{"number", "42"},
                                           DamagedCase{"binary", "\x01\xff\xfe"},
                                           DamagedCase{"nested_too_deeply", deeply_nested()},
                                           // Valid JSON up to the NUL byte; the keys after it must not be dropped.
                                           DamagedCase{"nul_byte", std::string("{}\0{\"user\":{\"id\":7}}", 20)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bound on a value's size counts the bytes the store writes, indentation included.
TEST(SettingsValueBounds, WrittenSizeIsTheLengthOfTheIndentedText) {
  // Scalars, a string that needs escaping, empty containers, nested arrays and a parsed object.
  // Each exercises a different part of the indented output.
  const json values[] = {
      nullptr,
      true,
      -12.5,
      "plain",
      "quote \" backslash \\ tab \t bell \x07 \u00e9",
      json::array(),
      json::object(),
      json::array({1, "two", json::array(), json::object(), json::array({json::array({3})})}),
      json::parse(R"({"user":{"id":7,"name":"A \"B\"","tags":["x",{"y":[1,2,{}]}]},"pendingRecordingSync":[]})"),
  };
  for (const auto& value : values) {
    // With 0 and SIZE_MAX as its other arguments, written_size must match the length of the
    // two-space indented dump exactly.
    EXPECT_EQ(written_size(value, 0, SIZE_MAX), value.dump(2).size()) << value.dump();
    // One level in, as the file's members are: two more spaces on every line but the first.
    const json wrapped = json::array({value});
    // Wrapping a value adds one level: [] alone dumps as "[]", but inside the array it becomes
    // "[\n  []\n]".
    EXPECT_EQ(written_size(wrapped, 0, SIZE_MAX), wrapped.dump(2).size()) << value.dump();
  }
}

// A directory at the file's path makes reading fail. Unlike damaged content, this is refused under
// both policies, and the directory is not moved aside.
TEST_F(SettingsStoreTest, UnreadableFileIsAnErrorUnderEveryPolicyAndNothingMoves) {
  fs::create_directories(file);  // a folder where the file should be: reading it fails
  for (auto policy : {DamagedFilePolicy::kFail, DamagedFilePolicy::kSetAside}) {
    auto store = stores.open(file, policy);
    ASSERT_FALSE(store.has_value());
    EXPECT_NE(store.error().find("could not read"), std::string::npos) << store.error();
    EXPECT_TRUE(fs::is_directory(file));
  }
  // A later opening tries again.
  fs::remove(file);
  // A failed open is not remembered: once the directory is removed, the same path opens as a new,
  // empty store.
  EXPECT_TRUE(stores.open(file, DamagedFilePolicy::kFail).has_value());
}

// A directory named like the temporary file (the settings name plus ".tmp") blocks its creation.
// The automatic save then reports on stderr, and the change stays marked unsaved.
TEST_F(SettingsStoreTest, FailedAutomaticSaveKeepsTheChangesForTheNextSave) {
  auto store = open_store();
  fs::path blocker = file;
  blocker += ".tmp";
  fs::create_directories(blocker);  // the temporary file cannot be created
  ASSERT_TRUE(store->set("k", "v"));
  ::testing::internal::CaptureStderr();
  clock->advance(milliseconds(100));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("[store] could not save"), std::string::npos) << said;
  EXPECT_TRUE(store->has_unsaved_changes());
  EXPECT_FALSE(fs::exists(file));

  fs::remove(blocker);
  // Once the blocker is gone, an explicit save writes the kept change and clears the unsaved flag.
  ASSERT_TRUE(store->save());
  EXPECT_EQ(file_json(), (json{{"k", "v"}}));
  EXPECT_FALSE(store->has_unsaved_changes());
}

// reload reads the file again and throws away the unsaved key. It reports every key whose value
// differs: changed and new keys with their values, vanished and dropped keys with null and exists
// false. The unchanged "same" is not reported.
TEST_F(SettingsStoreTest, ReloadReportsChangedKeysAndDropsUnsavedChanges) {
  write_text(file, R"({"same":1,"changed":1,"gone":1})");
  auto store = open_store();
  ASSERT_TRUE(store->set("unsaved", true));
  write_text(file, R"({"same":1,"changed":2,"new":3})");
  auto changes = store->reload();
  ASSERT_TRUE(changes.has_value());
  std::map<std::string, std::pair<json, bool>> seen;
  for (const auto& c : *changes) seen[c.key] = {c.value, c.exists};
  EXPECT_EQ(
      seen,
      (std::map<std::string, std::pair<json, bool>>{
          {"changed", {2, true}}, {"gone", {nullptr, false}}, {"new", {3, true}}, {"unsaved", {nullptr, false}}}));
  EXPECT_FALSE(store->has_unsaved_changes());
  // The dropped change never reaches the disk: after 500 ms the file still holds only the content
  // written from outside.
  clock->advance(milliseconds(500));
  EXPECT_EQ(file_json(), (json{{"same", 1}, {"changed", 2}, {"new", 3}}));
}

// Removing a missing key yields no change, and removing a present key yields a change with exists
// false. clear yields one change per key present, and an empty list when the store is already
// empty.
TEST_F(SettingsStoreTest, ClearAndRemoveReportWhatWasThere) {
  auto store = open_store();
  EXPECT_FALSE(store->remove("missing").has_value());
  ASSERT_TRUE(store->set("a", 1));
  ASSERT_TRUE(store->set("b", 2));
  auto removed = store->remove("a");
  ASSERT_TRUE(removed.has_value());
  EXPECT_FALSE(removed->exists);
  auto cleared = store->clear();
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0].key, "b");
  EXPECT_TRUE(store->clear().empty());
}

// The registry is scoped to this block, so releasing it at the closing brace releases the store
// too.
TEST_F(SettingsStoreTest, EndingTheProcessSavesPendingChanges) {
  {
    SettingsStores scoped(clock);
    auto store = scoped.open(file, DamagedFilePolicy::kFail);
    ASSERT_TRUE(store.has_value());
    ASSERT_TRUE((*store)->set("lastRunVersion", "1.0.2"));
  }  // no time passed: the store's release saves
  // No time passed, so the save came from the release. pending() of 0 shows that no debounce timer
  // is left queued.
  EXPECT_EQ(file_json(), (json{{"lastRunVersion", "1.0.2"}}));
  EXPECT_EQ(clock->pending(), 0u);
}

// flush_all writes the change without the clock moving, and here it returns an empty list.
TEST_F(SettingsStoreTest, FlushAllSavesEveryStoreWithChanges) {
  auto store = open_store();
  ASSERT_TRUE(store->set("a", 1));
  EXPECT_TRUE(stores.flush_all().empty());
  EXPECT_EQ(file_json(), (json{{"a", 1}}));
}

// With a real thread scheduler the save runs without the test advancing anything. The loop polls
// every 10 ms, for up to 5 s, until the unsaved flag clears.
TEST(SettingsStoreThreadScheduler, SavesOnItsOwnThread) {
  TempDir dir;
  const fs::path file = dir.path() / "s.json";
  SettingsStores stores(make_thread_scheduler());
  auto store = stores.open(file, DamagedFilePolicy::kFail);
  ASSERT_TRUE(store.has_value());
  ASSERT_TRUE((*store)->set("a", 1));
  for (int i = 0; i < 500 && (*store)->has_unsaved_changes(); ++i) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_FALSE((*store)->has_unsaved_changes());
  EXPECT_EQ(json::parse(read_text(file)), (json{{"a", 1}}));
}

// A process killed at any point of a save leaves the old or the new file, never a torn one.
TEST(SettingsStoreCrash, KilledWriterLeavesAValidFile) {
  TempDir dir;
  const fs::path file = dir.path() / "s.json";
  write_text(file, R"({"round":-1})");
  // A 512 KiB value makes each save long enough that a kill often lands in the middle of writing.
  const std::string blob(512 * 1024, 'x');

  // Each round forks a child that saves in an endless loop until it is killed. The delay grows 5,
  // 12, 19 … 82 ms, so the kills land at different points of a save.
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SettingsStores stores(std::make_shared<ManualScheduler>());
      auto store = stores.open(file, DamagedFilePolicy::kFail);
      // Exit codes 3, 5 and 4 show which step failed if the child stops by itself, as reported by
      // the WIFSIGNALED check.
      if (!store) ::_exit(3);
      for (int i = 0;; ++i) {
        if (!(*store)->set("round", i) || !(*store)->set("blob", blob)) ::_exit(5);
        if (!(*store)->save()) ::_exit(4);
      }
    }
    std::this_thread::sleep_for(milliseconds(5 + 7 * round));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);

    // load reports damage separately from read errors, so a torn file would appear in damaged. The
    // starting file has no "blob", so blob is checked only when present, and then it must be
    // whole.
    auto loaded = file_io::load(file);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    ASSERT_FALSE(loaded->damaged.has_value()) << "round " << round << ": " << *loaded->damaged;
    ASSERT_TRUE(loaded->content.contains("round"));
    if (loaded->content.contains("blob")) {
      EXPECT_EQ(loaded->content["blob"], blob);
    }
  }
}

}  // namespace
}  // namespace tn::settings
