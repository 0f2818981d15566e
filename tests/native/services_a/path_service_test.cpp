/*
 * Checks the POSIX path helpers against a table of expected strings, then checks the path
 * service's directory lookup under a temporary home. In that home, the user-dirs file renames the
 * download folder. Names resolve from the HOME, XDG_CONFIG_HOME and XDG_DATA_HOME set here, and
 * arguments of the wrong type must come back as errors.
 */
#include "shell/services/path_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "test_shell.h"

namespace tn::services_a::testing {
namespace {

using nlohmann::json;
namespace pp = shell::posix_path;

// Each case pairs the computed value with the wanted one. For example, normalize collapses // to
// /, drops ./, cancels c/.. and keeps the trailing slash of /a//b/./c/../d/.
TEST(PosixPath, Arithmetic) {
  // At the root, .. is dropped, while in a relative path leading .. parts stay. resolve restarts
  // at the last absolute part, so /b then c/.. then d gives /b/d, and with no absolute part /cwd
  // is put in front. A suffix equal to the whole base name is not removed.
  const struct {
    std::string got, want;
  } cases[] = {
      {pp::normalize("/a//b/./c/../d/"), "/a/b/d/"},
      {pp::normalize("../a/../../b"), "../../b"},
      {pp::normalize("/../x"), "/x"},
      {pp::normalize(""), "."},
      {pp::join({"/home/u", "", "Downloads", "../Music/x.wav"}), "/home/u/Music/x.wav"},
      {pp::join({}), "."},
      {pp::resolve({"a", "/b", "c/..", "d"}, "/cwd"), "/b/d"},
      {pp::resolve({"a/"}, "/cwd"), "/cwd/a"},
      {pp::dirname("/a/b/"), "/a"},
      {pp::dirname("/a"), "/"},
      {pp::dirname("a"), "."},
      {pp::basename("/a/b.wav/"), "b.wav"},
      {pp::basename("/a/b.wav", ".wav"), "b"},
      {pp::basename(".wav", ".wav"), ".wav"},
      {pp::extname("/a/rec.tar.gz"), ".gz"},
      {pp::extname("/a/.hidden"), ""},
      {pp::extname("name."), "."},
  };
  // Cases are not labelled, so a failure shows only the two strings.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(PathService, ResolvesTheUsersAndTheApplicationsFolders) {
  TempDir dir;
  const auto home = dir.path() / "home";
  std::filesystem::create_directories(home / ".config");
  // The user-dirs file sets the download folder to a non-ASCII name under $HOME, which Download
  // must resolve through.
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Hämta\"\n";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  TestShell shell;
  auto path = shell::make_path_service();
  auto resolve = [&](const std::string& name) { return shell.call(*path, "resolve_directory", {{"directory", name}}); };
  EXPECT_EQ(resolve("Home").value, home.string());
  EXPECT_EQ(resolve("Download").value, (home / "Hämta").string());
  EXPECT_EQ(resolve("Document").value, (home / "Documents").string());  // unset: the usual folder
  // AppData is the application's identifier under XDG_DATA_HOME.
  EXPECT_EQ(resolve("AppData").value, (home / "data" / "com.kelmora.zorvane-desktop").string());
  // Resource comes from TestShell's fixed resource_dir.
  EXPECT_EQ(resolve("Resource").value, "/opt/tavronotes/resources");
  EXPECT_EQ(resolve("Elsewhere").kind, Answer::Kind::kError);
  EXPECT_EQ(shell.call(*path, "join", {{"paths", {"/a", "b"}}}).value, "/a/b");
  EXPECT_EQ(shell.call(*path, "is_absolute", {{"path", "a/b"}}).value, false);
  // ext must be a string and paths an array of strings; other types are refused rather than
  // converted.
  EXPECT_EQ(shell.call(*path, "basename", {{"path", "/a/b.txt"}, {"ext", 3}}).kind, Answer::Kind::kError);
  EXPECT_EQ(shell.call(*path, "join", {{"paths", {"/a", 1}}}).kind, Answer::Kind::kError);
}

}  // namespace
}  // namespace tn::services_a::testing
