/*
 * Tests the "store" service that pages reach through the shell, using a fake shell that returns
 * answers and records emitted events. The fixture shares one registry and one manual clock with
 * the service, so debounced saves run only when a test advances the clock. Every call names a path
 * that the service resolves against the data folder before opening the store there. The cases
 * cover answer shapes, change events, two windows sharing one store, save and reload, saving at
 * exit, and value bounds checked by reopening the file the way the next start does. They also
 * cover a missing data folder, damaged and unreadable files, bad arguments, and paths that lead
 * outside the folder.
 */
#include "shell/services/store_service.h"

#include <gtest/gtest.h>

#include <functional>

#include "fake_shell.h"
#include "manual_scheduler.h"
#include "temp_dir.h"

namespace tn::settings {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::milliseconds;
using testing::Answer;
using testing::FakeShell;
using testing::ManualScheduler;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

class StoreServiceTest : public ::testing::Test {
 protected:
  // Sends one operation as if it came from the named window, "main" by default.
  Answer call(const std::string& op, json args, const std::string& window = "main") {
    return shell.call(*service, op, std::move(args), window);
  }
  // Like call, but records a failure naming the operation when the answer is not ok. The value is
  // returned either way.
  json ok(const std::string& op, json args, const std::string& window = "main") {
    Answer answer = call(op, std::move(args), window);
    EXPECT_TRUE(answer.ok) << op << ": " << answer.error;
    return answer.value;
  }

  TempDir dir;
  // The data folder is not created beforehand; some tests check that it still does not exist
  // afterwards.
  fs::path data_dir = dir.path() / "com.kelmora.zorvane-desktop";
  fs::path file = data_dir / kSettingsFileName;
  std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
  std::shared_ptr<SettingsStores> stores = std::make_shared<SettingsStores>(clock);
  // The service uses the fixture's registry, so its stores and their saves are driven by the
  // fixture's clock.
  std::unique_ptr<shell::Service> service = shell::make_store_service(stores, data_dir);
  FakeShell shell;
  // The relative path a page passes, which the service resolves inside data_dir.
  const json path = kSettingsFileName;
};

// get answers a pair [value, exists], so a missing key gives [null, false]. keys, values and
// entries come in key order ("storagePreference" before "user"). delete answers whether the key
// was there, while load, set and reset answer null.
TEST_F(StoreServiceTest, OperationsAnswerInTheirShapes) {
  EXPECT_EQ(service->name(), "store");
  EXPECT_EQ(ok("load", {{"path", path}}), nullptr);
  EXPECT_EQ(ok("get", {{"path", path}, {"key", "user"}}), json::array({nullptr, false}));
  EXPECT_EQ(ok("set", {{"path", path}, {"key", "user"}, {"value", {{"id", 7}}}}), nullptr);
  EXPECT_EQ(ok("set", {{"path", path}, {"key", "storagePreference"}, {"value", "local"}}), nullptr);
  EXPECT_EQ(ok("get", {{"path", path}, {"key", "user"}}), json::array({{{"id", 7}}, true}));
  EXPECT_EQ(ok("has", {{"path", path}, {"key", "user"}}), true);
  EXPECT_EQ(ok("keys", {{"path", path}}), json::array({"storagePreference", "user"}));
  EXPECT_EQ(ok("values", {{"path", path}}), json::array({"local", {{"id", 7}}}));
  EXPECT_EQ(ok("entries", {{"path", path}}), json::array({{"storagePreference", "local"}, {"user", {{"id", 7}}}}));
  EXPECT_EQ(ok("length", {{"path", path}}), 2);
  EXPECT_EQ(ok("delete", {{"path", path}, {"key", "user"}}), true);
  EXPECT_EQ(ok("delete", {{"path", path}, {"key", "user"}}), false);
  EXPECT_EQ(ok("has", {{"path", path}, {"key", "user"}}), false);
  EXPECT_EQ(ok("reset", {{"path", path}}), nullptr);
  EXPECT_EQ(ok("length", {{"path", path}}), 0);
}

TEST_F(StoreServiceTest, ChangesAreAnnouncedToTheWindows) {
  ok("set", {{"path", path}, {"key", "user"}, {"value", {{"id", 7}}}});
  ok("delete", {{"path", path}, {"key", "user"}});
  ok("delete", {{"path", path}, {"key", "user"}});  // missing: nothing changes, nothing announced
  ok("set", {{"path", path}, {"key", "a"}, {"value", 1}});
  ok("clear", {{"path", path}});
  std::vector<json> payloads;
  for (const auto& event : shell.events()) {
    EXPECT_EQ(event.name, "store://change");
    payloads.push_back(event.payload);
  }
  const json p = kSettingsFileName;
  EXPECT_EQ(payloads, (std::vector<json>{
                          {{"path", p}, {"key", "user"}, {"value", {{"id", 7}}}, {"exists", true}},
                          {{"path", p}, {"key", "user"}, {"value", nullptr}, {"exists", false}},
                          {{"path", p}, {"key", "a"}, {"value", 1}, {"exists", true}},
                          {{"path", p}, {"key", "a"}, {"value", nullptr}, {"exists", false}},
                      }));
}

// Both windows load the same file and so share one store. Their keys, set 60 ms apart, and the key
// already in the file all reach disk once the clock passes the debounce.
TEST_F(StoreServiceTest, TwoWindowsWritingDifferentKeysKeepBoth) {
  write_text(file, R"({"lastRunVersion":"1.0.2"})");
  ok("load", {{"path", path}}, "main");
  ok("load", {{"path", path}}, "floater");
  ok("set", {{"path", path}, {"key", "user"}, {"value", {{"id", 1}}}}, "main");
  clock->advance(milliseconds(60));
  ok("set", {{"path", path}, {"key", "storagePreference"}, {"value", "drive"}}, "floater");
  clock->advance(milliseconds(60));
  ok("delete", {{"path", path}, {"key", "pendingUserMode"}}, "main");
  clock->advance(milliseconds(200));
  EXPECT_EQ(json::parse(read_text(file)),
            (json{{"lastRunVersion", "1.0.2"}, {"user", {{"id", 1}}}, {"storagePreference", "drive"}}));
  // The floater reads what the main window wrote without any reload.
  EXPECT_EQ(ok("get", {{"path", path}, {"key", "user"}}, "floater"), json::array({{{"id", 1}}, true}));
}

// save writes at once, without the clock moving. reload picks up the outside edit, and its change
// for "a" is emitted as the last event.
TEST_F(StoreServiceTest, SaveAndReloadReachTheFile) {
  ok("set", {{"path", path}, {"key", "a"}, {"value", 1}});
  EXPECT_EQ(ok("save", {{"path", path}}), nullptr);  // answered from the blocking pool
  EXPECT_EQ(json::parse(read_text(file)), (json{{"a", 1}}));

  write_text(file, R"({"a":2})");
  EXPECT_EQ(ok("reload", {{"path", path}}), nullptr);
  EXPECT_EQ(ok("get", {{"path", path}, {"key", "a"}}), json::array({2, true}));
  ASSERT_FALSE(shell.events().empty());
  EXPECT_EQ(shell.events().back().payload, (json{{"path", path}, {"key", "a"}, {"value", 2}, {"exists", true}}));
}

// Only 10 ms passed, so the debounced save has not run yet; on_exit writes the change at once.
TEST_F(StoreServiceTest, EndOfTheProcessSavesChangesMadeJustBefore) {
  ok("set", {{"path", path}, {"key", "user"}, {"value", {{"id", 1}}}});
  clock->advance(milliseconds(10));
  EXPECT_FALSE(fs::exists(file));
  service->on_exit(shell);
  EXPECT_EQ(json::parse(read_text(file)), (json{{"user", {{"id", 1}}}}));
}

// A value nesting `depth` arrays, built by the parser (which keeps its own stack, so any depth is fine).
json nested(std::size_t depth) { return json::parse(std::string(depth, '[') + std::string(depth, ']')); }

// `depth` arrays around `width` numbers: small as compact JSON, but every number gets a line of its
// own indented by two spaces per level.
json deep_and_wide(std::size_t depth, std::size_t width) {
  // For example, depth 2 and width 3 give "[[1,1,1]]". Stored under "user" at depth 500, each of
  // the 20000 numbers gets a line indented 1002 spaces, about 20 MB of written text, while the
  // compact form is about 41 KB.
  std::string text(depth, '[');
  for (std::size_t i = 0; i < width; ++i) text += i ? ",1" : "1";
  return json::parse(text + std::string(depth, ']'));
}

// One value to set under a key, and the error text expected when it is refused.
struct SetCase {
  const char* name;
  std::string key;
  // Built only when called, so the large values exist only in the run that uses them. It is called
  // again after the restart to compare.
  std::function<json()> value;
  const char* refusal;  // what the error says, or nullptr when the value is stored
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class StoreSetBoundsTest : public StoreServiceTest, public ::testing::WithParamInterface<SetCase> {};

// A value set by a page either is stored and comes back after a restart, or is refused with the
// file and the other keys untouched; it never leaves a file the next start refuses.
TEST_P(StoreSetBoundsTest, SetThenRestart) {
  const SetCase& c = GetParam();
  const std::string before =
      R"({"lastRunVersion":"1.0.2","pendingRecordingSync":[{"id":"r1","attempts":0}],"user":{"id":7}})";
  write_text(file, before);
  ok("load", {{"path", path}});

  json args = {{"path", path}, {"key", c.key}};
  args["value"] = c.value();
  Answer answer = call("set", std::move(args));
  // Runs the debounced save and then the exit save, so an accepted value is on disk before the
  // file is reopened.
  clock->advance(milliseconds(200));
  service->on_exit(shell);

  // A refused value must emit no event and leave the file byte for byte as it was.
  if (c.refusal) {
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.error.find(c.refusal), std::string::npos) << answer.error;
    EXPECT_NE(answer.error.find("nothing was stored"), std::string::npos) << answer.error;
    EXPECT_TRUE(shell.events().empty());
    EXPECT_EQ(read_text(file), before);
  } else {
    EXPECT_TRUE(answer.ok) << answer.error;
  }

  // The next start: the start-up sign-out opens the file first and refuses a damaged one.
  SettingsStores restarted(std::make_shared<ManualScheduler>());
  // Reopening under kFail, as the next start does, must succeed. An accepted value reads back
  // equal, and a refused one leaves the old "user".
  auto reopened = restarted.open(file, DamagedFilePolicy::kFail);
  ASSERT_TRUE(reopened.has_value()) << reopened.error();
  EXPECT_EQ((*reopened)->get("user"), c.refusal ? json({{"id", 7}}) : c.value());
  EXPECT_EQ((*reopened)->get("pendingRecordingSync"), json::parse(R"([{"id":"r1","attempts":0}])"));
  EXPECT_EQ((*reopened)->get("lastRunVersion"), json("1.0.2"));
}

// Depth 512 is stored and 513 is refused, which brackets the depth bound. A NUL in a value or key
// is refused. A 9 MiB string is refused and a 7 MiB one is stored, which brackets the 8 MiB bound.
// The wide case is refused by size although its compact form is small.
INSTANTIATE_TEST_SUITE_P(
    Values, StoreSetBoundsTest,
    ::testing::Values(
        SetCase{"depth_512", "user", [] { return nested(512); }, nullptr},
        SetCase{"depth_513", "user", [] { return nested(513); }, "more than 512 levels deep"},
        SetCase{"depth_100000", "user", [] { return nested(100000); }, "more than 512 levels deep"},
        SetCase{"nul_in_a_text", "user",
                [] {
                  // Passing length 3 keeps the NUL inside the text; the next case's key does the
                  // same with length 6.
                  return json{{"name", std::string("a\0b", 3)}};
                },
                "NUL character"},
        SetCase{"nul_in_the_key", std::string("user\0x", 6), [] { return json(1); }, "NUL character"},
        SetCase{"text_of_nine_mib", "user", [] { return json(std::string(9 << 20, 'x')); }, "8 MiB"},
        SetCase{"small_but_wide_when_indented", "user", [] { return deep_and_wide(500, 20000); }, "8 MiB"},
        SetCase{"large_but_within_bounds", "user", [] { return json(std::string(7 << 20, 'x')); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// When the data folder could not be found, the service is built from that error, and every call
// fails with the error prefixed by "store: ".
TEST(StoreServiceWithoutDataFolder, EveryCallAnswersWhyThereIsNoDataFolder) {
  FakeShell shell;
  auto service = shell::make_store_service(std::make_shared<SettingsStores>(std::make_shared<ManualScheduler>()),
                                           unexpected(std::string("could not find the home folder")));
  Answer answer = shell.call(*service, "get", {{"path", kSettingsFileName}, {"key", "user"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "store: could not find the home folder");
}

// Calls from pages open a damaged file under the set-aside policy. Exactly one ".corrupt-" copy
// holds the old bytes, and get answers as it would for an empty store.
TEST_F(StoreServiceTest, DamagedFileIsKeptAsideAndThePagesGoOn) {
  write_text(file, "{not json");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ok("get", {{"path", path}, {"key", "user"}}), json::array({nullptr, false}));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(".corrupt-"), std::string::npos);
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(data_dir)) {
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
      ++aside;
      EXPECT_EQ(read_text(entry.path()), "{not json");
    }
  }
  EXPECT_EQ(aside, 1);
}

// A directory at the file's path fails the call with "could not read". After it is removed, the
// next call opens the path again.
TEST_F(StoreServiceTest, UnreadableFileAnswersAnErrorAndTheNextCallTriesAgain) {
  fs::create_directories(file);
  Answer first = call("get", {{"path", path}, {"key", "user"}});
  EXPECT_FALSE(first.ok);
  EXPECT_NE(first.error.find("could not read"), std::string::npos) << first.error;
  fs::remove(file);
  EXPECT_EQ(ok("get", {{"path", path}, {"key", "user"}}), json::array({nullptr, false}));
}

// Each bad call is refused with a message naming the problem, and a null key counts as missing. No
// refused call creates the data folder.
TEST_F(StoreServiceTest, BadArgumentsAreRefusedClearly) {
  struct Case {
    const char* op;
    json args;
    const char* says;
  } cases[] = {
      {"get", json::object(), "missing argument `path`"},
      {"get", {{"path", 3}}, "`path` must be a text"},
      {"get", {{"path", path}}, "missing argument `key`"},
      {"set", {{"path", path}, {"key", nullptr}, {"value", 1}}, "missing argument `key`"},
      {"frobnicate", {{"path", path}}, "unknown operation `frobnicate`"},
  };
  for (const auto& c : cases) {
    Answer answer = call(c.op, c.args);
    EXPECT_FALSE(answer.ok) << c.op << " " << c.args;
    EXPECT_NE(answer.error.find(c.says), std::string::npos) << answer.error;
  }
  EXPECT_FALSE(fs::exists(data_dir));
}

// Each path goes through both resolve_store_path and set. Relative paths that stay inside once
// normalized, absolute paths inside the folder, and symlinks that resolve inside are allowed.
// Empty, the folder itself, and anything that leads outside by "..", by an absolute path or by a
// symlink are refused.
TEST_F(StoreServiceTest, PathsOutsideTheDataFolderAreRefused) {
  fs::create_directories(data_dir / "sub");
  fs::create_directories(dir.path() / "elsewhere");
  fs::create_symlink(dir.path() / "elsewhere", data_dir / "link-out");
  fs::create_symlink(data_dir / "sub", data_dir / "link-in");

  struct Case {
    std::string path;
    bool allowed;
  } cases[] = {
      {kSettingsFileName, true},
      {"sub/other.json", true},
      {"./sub/../x.json", true},
      {(data_dir / "abs.json").string(), true},
      {"link-in/y.json", true},
      {"", false},
      {".", false},
      {"sub/..", false},
      {"../x.json", false},
      {"sub/../../x.json", false},
      {"/etc/passwd", false},
      {(dir.path() / "x.json").string(), false},
      {"link-out/x.json", false},
  };
  for (const auto& c : cases) {
    auto resolved = shell::resolve_store_path(data_dir, c.path);
    EXPECT_EQ(resolved.has_value(), c.allowed) << "\"" << c.path << "\"";
    Answer answer = call("set", {{"path", c.path}, {"key", "k"}, {"value", 1}});
    EXPECT_EQ(answer.ok, c.allowed) << "\"" << c.path << "\": " << answer.error;
    // The empty path is refused with a different message, so only non-empty refusals are checked
    // for the "outside" wording.
    if (!c.allowed && !c.path.empty()) {
      EXPECT_NE(answer.error.find("outside the application data folder"), std::string::npos) << answer.error;
    }
  }
  // Symlinks are resolved: the result is the canonical data folder followed by "sub/y.json".
  EXPECT_EQ(*shell::resolve_store_path(data_dir, "link-in/y.json"), fs::canonical(data_dir) / "sub" / "y.json");
  // Runs the saves for the allowed paths. The folder behind link-out must stay empty, showing that
  // no write went through that symlink.
  clock->advance(milliseconds(200));
  EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
}

}  // namespace
}  // namespace tn::settings
