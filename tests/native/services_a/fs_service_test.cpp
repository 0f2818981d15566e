/*
 * Tests the file-system service through TestShell by calling its operations by name with JSON
 * arguments and an optional byte body. Each test checks the answer's kind along with what actually
 * changed on disk. `HOME` and `XDG_CONFIG_HOME` are pointed into a temporary folder, and paths
 * outside it are expected to fail without touching anything. Those paths may be plain, climb out
 * with `..`, pass through a symlink or be relative. Open files live in a FileHandleTable that the
 * service shares with the test, and in one test with the resources service. A handle is tied to a
 * page name and its page load, so ending a page, asking from another window or reaching the
 * per-window limit decides whether a rid still works.
 */
#include "shell/services/fs_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "shell/services/resources_service.h"
#include "test_shell.h"

namespace tn::services_a::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Copies the characters one by one into Bytes, for request bodies and for comparing read results.
shell::Bytes bytes(const std::string& s) { return shell::Bytes(s.begin(), s.end()); }

// Reads the file straight from disk in binary, so content is checked without going through the
// service.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FsServiceTest : public ::testing::Test {
 protected:
  // `home` gets a `Downloads` folder, and `outside` holds `secret` with the text "outside". The
  // escape tests require that text to stay unchanged. The final argument 1 makes `setenv`
  // overwrite any value already set.
  void SetUp() override {
    home = dir.path() / "home";
    outside = dir.path() / "outside";
    fs::create_directories(home / "Downloads");
    fs::create_directories(outside);
    std::ofstream(outside / "secret") << "outside";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  }

  // Every call made through this helper comes from the page `main`.
  Answer call(const std::string& op, json args, std::optional<shell::Bytes> body = std::nullopt) {
    return shell.call(*service, op, std::move(args), "main", std::move(body));
  }

  TempDir dir;
  fs::path home, outside;
  TestShell shell;
  // `files` is declared before `service`, so it already exists when `make_fs_service` receives it.
  // Members initialise in declaration order.
  std::shared_ptr<shell::FileHandleTable> files = std::make_shared<shell::FileHandleTable>();
  std::unique_ptr<shell::Service> service = shell::make_fs_service(files);
};

// After the write and the append the file holds "one two", which is 3 + 4 = 7 bytes, so `stat`
// must report size 7.
TEST_F(FsServiceTest, FilesInsideTheUsersFoldersCanBeWrittenReadAndManaged) {
  const std::string file = (home / "Downloads" / "rec.txt").string();
  ASSERT_TRUE(call("write_file", {{"path", file}}, bytes("one")).ok());
  ASSERT_TRUE(call("write_text_file", {{"path", file}, {"options", {{"append", true}}}}, bytes(" two")).ok());
  EXPECT_EQ(call("read_text_file", {{"path", file}}).value, "one two");
  auto raw = call("read_file", {{"path", file}});
  ASSERT_EQ(raw.kind, Answer::Kind::kBytes);
  EXPECT_EQ(raw.bytes, bytes("one two"));

  auto st = call("stat", {{"path", file}});
  ASSERT_TRUE(st.ok()) << st.error;
  EXPECT_EQ(st.value["isFile"], true);
  EXPECT_EQ(st.value["size"], 7);
  EXPECT_GT(st.value["mtime"].get<std::int64_t>(), 1'600'000'000'000);

  const std::string nested = (home / "a" / "b").string();
  // `home/a` does not exist yet, so only the `recursive` call can create `home/a/b`.
  EXPECT_FALSE(call("mkdir", {{"path", nested}}).ok());  // parent missing without `recursive`
  ASSERT_TRUE(call("mkdir", {{"path", nested}, {"options", {{"recursive", true}}}}).ok());
  ASSERT_TRUE(call("copy_file", {{"fromPath", file}, {"toPath", nested + "/copy.txt"}}).ok());
  ASSERT_TRUE(call("rename", {{"oldPath", nested + "/copy.txt"}, {"newPath", nested + "/moved.txt"}}).ok());
  EXPECT_EQ(read(home / "a" / "b" / "moved.txt"), "one two");
  // The rename moved `copy.txt`, so only `moved.txt` remains.
  EXPECT_EQ(call("exists", {{"path", nested + "/copy.txt"}}).value, false);
  EXPECT_FALSE(call("remove", {{"path", (home / "a").string()}}).ok());  // not empty
  ASSERT_TRUE(call("remove", {{"path", (home / "a").string()}, {"options", {{"recursive", true}}}}).ok());
  EXPECT_FALSE(fs::exists(home / "a"));
}

// Each case tries a different way out. There is a direct outside path, `..` climbing above home, a
// symlink pointing outside, a relative path, a doubled slash with `..`, and a recursive removal of
// home itself. The last cases use folders outside home, and `sync_dir` on the outside folder and
// on the link.
TEST_F(FsServiceTest, PathsOutsideTheFoldersAndEscapesAreRefusedAndTouchNothing) {
  fs::create_symlink(outside, home / "link");
  const std::string h = home.string();
  const struct {
    const char* op;
    json args;
  } cases[] = {
      {"read_text_file", {{"path", (outside / "secret").string()}}},
      {"read_text_file", {{"path", h + "/Downloads/../../outside/secret"}}},
      {"read_text_file", {{"path", h + "/link/secret"}}},
      {"read_text_file", {{"path", "Downloads/x"}}},
      {"write_file", {{"path", h + "/link/secret"}}},
      {"write_file", {{"path", h + "//Downloads/../../outside/new"}}},
      {"copy_file", {{"fromPath", h + "/link/secret"}, {"toPath", h + "/Downloads/stolen"}}},
      {"rename", {{"oldPath", (outside / "secret").string()}, {"newPath", h + "/Downloads/stolen"}}},
      {"remove", {{"path", h}, {"options", {{"recursive", true}}}}},
      {"mkdir", {{"path", "/tmp/tn-not-allowed"}}},
      {"exists", {{"path", "/etc/passwd"}}},
      {"sync_dir", {{"path", outside.string()}}},
      {"sync_dir", {{"path", h + "/link"}}},
  };
  // Every case gets a body, so a refused write fails because of its path and not because the body
  // is missing.
  for (const auto& c : cases) {
    auto answer = call(c.op, c.args, bytes("changed"));
    EXPECT_EQ(answer.kind, Answer::Kind::kError) << c.op << " " << c.args;
  }
  // The refused calls must leave the disk as it was: `secret` unchanged, no `new` or `stolen`
  // file, and home still present.
  EXPECT_EQ(read(outside / "secret"), "outside");
  EXPECT_FALSE(fs::exists(outside / "new"));
  EXPECT_FALSE(fs::exists(home / "Downloads" / "stolen"));
  EXPECT_TRUE(fs::exists(home));
}

// `sync_dir` succeeds only on an existing directory. A missing path or a regular file gives an
// error.
TEST_F(FsServiceTest, AFolderIsSyncedOnlyWhenItIsAnExistingFolder) {
  const std::string downloads = (home / "Downloads").string();
  std::ofstream(home / "Downloads" / "rec.wav") << "audio";
  const struct {
    std::string path;
    bool ok;
  } cases[] = {
      {downloads, true},
      {downloads + "/missing", false},
      {downloads + "/rec.wav", false},
  };
  for (const auto& c : cases) {
    auto answer = call("sync_dir", {{"path", c.path}});
    EXPECT_EQ(answer.ok(), c.ok) << c.path << " " << answer.error;
  }
}

// The link sits inside home but points outside. `lstat` and `remove` act on the link itself, while
// `stat` follows it to the target and is refused.
TEST_F(FsServiceTest, LinkOperationsActOnTheLinkItself) {
  fs::create_symlink(outside / "secret", home / "to-secret");
  auto st = call("lstat", {{"path", (home / "to-secret").string()}});
  ASSERT_TRUE(st.ok()) << st.error;
  EXPECT_EQ(st.value["isSymlink"], true);
  EXPECT_FALSE(call("stat", {{"path", (home / "to-secret").string()}}).ok());  // its target is outside
  ASSERT_TRUE(call("remove", {{"path", (home / "to-secret").string()}}).ok());
  EXPECT_FALSE(fs::is_symlink(home / "to-secret"));
  // Removing the link must leave its target's content untouched.
  EXPECT_EQ(read(outside / "secret"), "outside");
}

// With no byte body, `write_file` fails and creates no empty file.
TEST_F(FsServiceTest, WritesNeedABody) {
  auto answer = call("write_file", {{"path", (home / "x").string()}});
  EXPECT_EQ(answer.kind, Answer::Kind::kError);
  EXPECT_FALSE(fs::exists(home / "x"));
}

// The file is 5 × 1024 + 3 = 5123 bytes. Pieces of at most 2048 come back as 2048, 2048 and 1027,
// and then an empty piece ends the loop.
TEST_F(FsServiceTest, AFileIsReadPieceByPieceThroughAnOpenHandle) {
  std::string content(5 * 1024 + 3, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  std::ofstream(home / "Downloads" / "big.wav", std::ios::binary) << content;
  auto opened = call("open", {{"path", (home / "Downloads" / "big.wav").string()}, {"options", {{"read", true}}}});
  ASSERT_TRUE(opened.ok()) << opened.error;
  const auto rid = opened.value.get<std::uint32_t>();
  EXPECT_EQ(call("fstat", {{"rid", rid}}).value["size"], content.size());

  std::string joined;
  for (;;) {
    auto piece = call("read", {{"rid", rid}, {"len", 2048}});
    ASSERT_EQ(piece.kind, Answer::Kind::kBytes) << piece.error;
    if (piece.bytes.empty()) break;
    EXPECT_LE(piece.bytes.size(), 2048u);
    joined.append(piece.bytes.begin(), piece.bytes.end());
  }
  EXPECT_EQ(joined, content);

  // `seek` with `whence` 0 answers the new offset. A read of 100 bytes from 5120 returns only the
  // last 3 bytes.
  EXPECT_EQ(call("seek", {{"rid", rid}, {"offset", 5120}, {"whence", 0}}).value, 5120);
  auto tail = call("read", {{"rid", rid}, {"len", 100}});
  EXPECT_EQ(std::string(tail.bytes.begin(), tail.bytes.end()), content.substr(5120));
  EXPECT_EQ(files->open_count(), 1u);
  // Closing needs the same page name and page load that opened the handle. After that the rid no
  // longer reads.
  ASSERT_TRUE(files->close({"main", shell.page_load("main")}, rid));
  EXPECT_EQ(call("read", {{"rid", rid}, {"len", 10}}).kind, Answer::Kind::kError);
}

// `open` is refused for a path outside home, for write, for truncate and for a directory. No
// handle is left behind and the file keeps its content.
TEST_F(FsServiceTest, OpeningIsForReadingOnlyAndInsideTheFolders) {
  const std::string file = (home / "Downloads" / "a.wav").string();
  std::ofstream(file) << "abc";
  const json refused[] = {
      {{"path", (outside / "secret").string()}, {"options", {{"read", true}}}},
      {{"path", file}, {"options", {{"write", true}}}},
      {{"path", file}, {"options", {{"read", true}, {"truncate", true}}}},
      {{"path", (home / "Downloads").string()}, {"options", {{"read", true}}}},
  };
  for (const auto& args : refused) EXPECT_EQ(call("open", args).kind, Answer::Kind::kError) << args;
  EXPECT_EQ(files->open_count(), 0u);
  EXPECT_EQ(read(file), "abc");
  // A rid that was never opened is refused as well.
  EXPECT_EQ(call("seek", {{"rid", 999999}, {"offset", 0}, {"whence", 0}}).kind, Answer::Kind::kError);
}

// What ends the page that opened a file, or who else asks for it.
enum class HandleEvent { kReload, kCrashReload, kWindowDestroyed, kOtherWindow };

struct HandleCase {
  const char* name;
  HandleEvent event;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const HandleCase& c, std::ostream* os) { *os << c.name; }

class FileHandleOwnerTest : public FsServiceTest, public ::testing::WithParamInterface<HandleCase> {};

// A handle belongs to the page that opened it: once that page is gone its file is closed (the
// descriptor too), and no other page can use or close it.
TEST_P(FileHandleOwnerTest, OnlyTheOpeningPageUsesItsHandle) {
  const fs::path file = home / "Downloads" / "import.wav";
  std::ofstream(file) << "RIFF....WAVE";
  auto opened = call("open", {{"path", file.string()}, {"options", {{"read", true}}}});
  ASSERT_TRUE(opened.ok()) << opened.error;
  const auto rid = opened.value.get<std::uint32_t>();
  ASSERT_TRUE(call("read", {{"rid", rid}, {"len", 4}}).ok());
  ASSERT_EQ(files->open_count(), 1u);

  auto resources =
      shell::make_resources_service(std::make_shared<shell::ImageTable>(), std::make_shared<shell::MenuTable>(), files);
  std::string asker = "main";
  // Reload ends the page `main` once. Crash reload ends it twice, and the second end must do no
  // harm. A destroyed window ends `main`, and the checks then ask from `floater`. The other-window
  // case ends nothing and only changes who asks.
  switch (GetParam().event) {
    case HandleEvent::kReload:
    case HandleEvent::kCrashReload:  // the shell ends the page at the crash and again as it reloads
      shell.end_page(*service, "main");
      if (GetParam().event == HandleEvent::kCrashReload) shell.end_page(*service, "main");
      break;
    case HandleEvent::kWindowDestroyed:
      shell.end_page(*service, "main");
      asker = "floater";
      break;
    case HandleEvent::kOtherWindow:
      asker = "floater";
      break;
  }
  // Only the other-window case leaves the handle open.
  const bool page_gone = GetParam().event != HandleEvent::kOtherWindow;
  EXPECT_EQ(files->open_count(), page_gone ? 0u : 1u);

  // Each of `read`, `seek` and `fstat` fails with the same "no open file with id" message. This
  // holds whether the handle was closed or belongs to another page.
  for (const auto& [op, args] :
       std::vector<std::pair<std::string, json>>{{"read", {{"rid", rid}, {"len", 4}}},
                                                 {"seek", {{"rid", rid}, {"offset", 0}, {"whence", 0}}},
                                                 {"fstat", {{"rid", rid}}}}) {
    auto answer = shell.call(*service, op, args, asker);
    EXPECT_EQ(answer.kind, Answer::Kind::kError) << op;
    EXPECT_NE(answer.error.find("no open file with id " + std::to_string(rid)), std::string::npos) << answer.error;
  }
  // Closing through the resources service is refused too, and the open count stays as it was.
  EXPECT_FALSE(shell.call(*resources, "close", {{"rid", rid}}, asker).ok());
  EXPECT_EQ(files->open_count(), page_gone ? 0u : 1u);
  // In the other-window case, `main` still owns the handle, so its read and its close both work
  // and the count drops to 0.
  if (!page_gone) {
    // Its own page still reads and closes it.
    EXPECT_TRUE(call("read", {{"rid", rid}, {"len", 4}}).ok());
    EXPECT_TRUE(shell.call(*resources, "close", {{"rid", rid}}, "main").ok());
    EXPECT_EQ(files->open_count(), 0u);
  }
}

// Each instance is named after its case, for example
// `Events/FileHandleOwnerTest.OnlyTheOpeningPageUsesItsHandle/reload`.
INSTANTIATE_TEST_SUITE_P(Events, FileHandleOwnerTest,
                         ::testing::Values(HandleCase{"reload", HandleEvent::kReload},
                                           HandleCase{"crash_reload", HandleEvent::kCrashReload},
                                           HandleCase{"window_destroyed", HandleEvent::kWindowDestroyed},
                                           HandleCase{"id_from_the_other_window", HandleEvent::kOtherWindow}),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO under the home folder answers at once with an error; nothing waits for a writer or a
// reader that never comes (each call would otherwise hold a pool thread forever).
TEST_F(FsServiceTest, AFifoIsRefusedWithoutWaiting) {
  const fs::path fifo = home / "Downloads" / "pipe.wav";
  // A FIFO with mode 0600 is made in a folder the service would otherwise allow.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, json> cases[] = {
      {"open", {{"path", fifo.string()}, {"options", {{"read", true}}}}},
      {"read_file", {{"path", fifo.string()}}},
      {"read_text_file", {{"path", fifo.string()}}},
      {"write_file", {{"path", fifo.string()}}},
  };
  for (const auto& [op, args] : cases) {
    // The body "x" is passed to every call, so `write_file` is not refused merely for lacking one.
    // Each error must name the FIFO's path.
    auto answer = shell.call(*service, op, args, "main", bytes("x"));
    EXPECT_EQ(answer.kind, Answer::Kind::kError) << op;
    EXPECT_NE(answer.error.find(fifo.string()), std::string::npos) << op << ": " << answer.error;
  }
  EXPECT_EQ(files->open_count(), 0u);
}

// A page that never closes its files stops at the window's limit with a clear error; the other
// window still opens its own, and closing one makes room again.
TEST_F(FsServiceTest, EachWindowHoldsABoundedNumberOfOpenFiles) {
  const std::string file = (home / "Downloads" / "a.wav").string();
  std::ofstream(file) << "abc";
  const json args = {{"path", file}, {"options", {{"read", true}}}};
  std::vector<std::uint32_t> rids;
  // `main` fills its limit with open handles that are never closed.
  for (std::size_t i = 0; i < shell::kMaxOpenFilesPerWindow; ++i) {
    auto opened = call("open", args);
    ASSERT_TRUE(opened.ok()) << i << ": " << opened.error;
    rids.push_back(opened.value.get<std::uint32_t>());
  }
  auto refused = call("open", args);
  ASSERT_EQ(refused.kind, Answer::Kind::kError);
  EXPECT_NE(refused.error.find("already holds " + std::to_string(shell::kMaxOpenFilesPerWindow) + " open files"),
            std::string::npos)
      << refused.error;
  // `floater` has its own count, so it can still open a file while `main` is full.
  EXPECT_TRUE(shell.call(*service, "open", args, "floater").ok());
  ASSERT_TRUE(files->close({"main", shell.page_load("main")}, rids.front()));
  EXPECT_TRUE(call("open", args).ok());
  // `main` had the limit, closed one and opened one again, so it is back at the limit. Adding the
  // single `floater` handle gives limit + 1.
  EXPECT_EQ(files->open_count(), shell::kMaxOpenFilesPerWindow + 1);
}

// A page that ends while its open is still running: the file is closed, not left to nobody.
TEST(FileHandleTable, AnOpenOfAnEndedPageIsRefused) {
  // The table is used directly, without the service. Ending `main` at page load 3 makes an open
  // from load 2 stale.
  TempDir dir;
  const fs::path file = dir.path() / "a.wav";
  std::ofstream(file) << "abc";
  shell::FileHandleTable files;
  files.page_ended("main", 3);
  auto stale = files.open_read(file.string(), {"main", 2});
  ASSERT_FALSE(stale.has_value());
  EXPECT_NE(stale.error().find("has ended"), std::string::npos) << stale.error();
  EXPECT_EQ(files.open_count(), 0u);
  // An open from load 3 still succeeds, and the `floater` page is not affected by `main` ending.
  EXPECT_TRUE(files.open_read(file.string(), {"main", 3}).has_value());
  EXPECT_TRUE(files.open_read(file.string(), {"floater", 0}).has_value());
}

}  // namespace
}  // namespace tn::services_a::testing
