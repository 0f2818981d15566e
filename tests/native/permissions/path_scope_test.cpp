#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "config/permissions.h"

namespace tn::config {
namespace {

namespace fs = std::filesystem;

// A private root with a home folder, a folder outside it and a few symbolic links:
//   root/home/{Desktop,Documents,Downloads}   root/music (the audio folder, outside home)
//   root/outside/secret.txt                    root/homeextra/x (a sibling whose name starts like home)
//   home/escape -> ../outside                  home/Downloads/secret-link -> root/outside/secret.txt
//   home/docs-link -> Documents                home/loop -> loop
class PathScope : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "tn-perm-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root_ = fs::canonical(templ).string();
    home_ = root_ + "/home";
    for (const char* dir : {"home/Desktop", "home/Documents", "home/Downloads", "music", "outside", "homeextra"}) {
      fs::create_directories(root_ + "/" + dir);
    }
    std::ofstream(root_ + "/outside/secret.txt") << "secret";
    std::ofstream(home_ + "/notes.txt") << "notes";
    fs::create_directory_symlink("../outside", home_ + "/escape");
    fs::create_symlink(root_ + "/outside/secret.txt", home_ + "/Downloads/secret-link");
    fs::create_directory_symlink("Documents", home_ + "/docs-link");
    fs::create_symlink("loop", home_ + "/loop");
    fs::create_directory_symlink(home_, root_ + "/home-link");

    dirs_ = UserDirs::from_xdg(home_,
                               "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                               "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                               "XDG_MUSIC_DIR=\"" +
                                   root_ + "/music\"\n");
    auto table = build_permission_table();
    ASSERT_TRUE(table.has_value());
    scopes_ = table->global_scopes.at("fs");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  std::string root_;
  std::string home_;
  UserDirs dirs_;
  ScopeValues scopes_;
};

TEST_F(PathScope, InsideAndOutsideTheFolders) {
  struct Case {
    std::string path;
    bool allowed;
    std::string resolved;  // expected result when allowed
  };
  const Case cases[] = {
      {home_ + "/Downloads/TavroNotes/meeting.wav", true, home_ + "/Downloads/TavroNotes/meeting.wav"},
      {home_ + "/notes.txt", true, home_ + "/notes.txt"},
      {home_ + "/Desktop/a", true, home_ + "/Desktop/a"},
      {root_ + "/music/song.wav", true, root_ + "/music/song.wav"},
      {home_ + "//Downloads///x.wav", true, home_ + "/Downloads/x.wav"},
      {home_ + "/./Downloads/./x.wav", true, home_ + "/Downloads/x.wav"},
      {home_ + "/Downloads/../Documents/x", true, home_ + "/Documents/x"},
      {home_ + "/docs-link/x", true, home_ + "/Documents/x"},
      {root_ + "/home-link/Downloads/x", true, home_ + "/Downloads/x"},
      {home_ + "/Downloads/", true, home_ + "/Downloads"},
      // The folders themselves and everything outside them.
      {home_, false, ""},
      {home_ + "/", false, ""},
      {root_ + "/music", false, ""},
      {root_ + "/outside/secret.txt", false, ""},
      {root_ + "/homeextra/x", false, ""},
      {"/etc/passwd", false, ""},
      {"/", false, ""},
      {fs::temp_directory_path().string() + "/x", false, ""},
      // ".." and symbolic links that lead outside.
      {home_ + "/Downloads/../../outside/secret.txt", false, ""},
      {home_ + "/../outside/secret.txt", false, ""},
      {home_ + "/escape/secret.txt", false, ""},
      {home_ + "/escape", false, ""},
      {home_ + "/Downloads/secret-link", false, ""},
      {home_ + "/not-yet/../escape/secret.txt", false, ""},
      {home_ + "/not-yet/more/../../escape/new.txt", false, ""},
      {home_ + "/escape/../outside/secret.txt", false, ""},
      {home_ + "/loop/x", false, ""},
      // Relative and empty paths.
      {"Downloads/x.wav", false, ""},
      {"~/Downloads/x.wav", false, ""},
      {"./x", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto resolved = resolve_scoped_path(scopes_, c.path, dirs_);
    EXPECT_EQ(resolved.has_value(), c.allowed) << (resolved ? *resolved : resolved.error());
    if (c.allowed && resolved) {
      EXPECT_EQ(*resolved, c.resolved);
    }
    EXPECT_EQ(path_allowed(scopes_, c.path, dirs_), c.allowed);
  }
}

TEST_F(PathScope, LinkItselfWhenTheOperationActsOnTheLink) {
  const std::string link = home_ + "/Downloads/secret-link";
  EXPECT_FALSE(path_allowed(scopes_, link, dirs_, FinalLink::kFollow));
  auto kept = resolve_scoped_path(scopes_, link, dirs_, FinalLink::kKeep);
  ASSERT_TRUE(kept.has_value()) << kept.error();
  EXPECT_EQ(*kept, link);
  // Only the last component is kept; a link earlier in the path is still followed.
  EXPECT_FALSE(path_allowed(scopes_, home_ + "/escape/secret.txt", dirs_, FinalLink::kKeep));
  // A trailing "." makes the link a folder on the way, so it is followed.
  EXPECT_FALSE(path_allowed(scopes_, home_ + "/escape/.", dirs_, FinalLink::kKeep));
}

TEST_F(PathScope, RefusalSaysWhy) {
  auto relative = resolve_scoped_path(scopes_, "Downloads/x", dirs_);
  ASSERT_FALSE(relative.has_value());
  EXPECT_NE(relative.error().find("relative"), std::string::npos) << relative.error();

  auto escape = resolve_scoped_path(scopes_, home_ + "/escape/secret.txt", dirs_);
  ASSERT_FALSE(escape.has_value());
  EXPECT_NE(escape.error().find(root_ + "/outside/secret.txt"), std::string::npos) << escape.error();

  auto loop = resolve_scoped_path(scopes_, home_ + "/loop", dirs_);
  ASSERT_FALSE(loop.has_value());
  EXPECT_NE(loop.error().find("too many symbolic links"), std::string::npos) << loop.error();
}

TEST_F(PathScope, UnknownFoldersAdmitNothing) {
  const UserDirs none = UserDirs::from_xdg("", "");
  EXPECT_FALSE(path_allowed(scopes_, home_ + "/notes.txt", none));
  EXPECT_FALSE(path_allowed(scopes_, "/x", none));

  ScopeValues empty;
  EXPECT_FALSE(path_allowed(empty, home_ + "/notes.txt", dirs_));
}

TEST_F(PathScope, DenyWins) {
  ScopeValues scopes = scopes_;
  scopes.deny.push_back(nlohmann::json{{"path", "$HOME/Documents/private/**"}});
  EXPECT_TRUE(path_allowed(scopes, home_ + "/Documents/x", dirs_));
  EXPECT_FALSE(path_allowed(scopes, home_ + "/Documents/private/x", dirs_));
  EXPECT_FALSE(path_allowed(scopes, home_ + "/docs-link/private/x", dirs_));
}

TEST_F(PathScope, SingleStarStaysInOneFolder) {
  ScopeValues scopes;
  scopes.allow.push_back("$DOWNLOAD/*.wav");
  EXPECT_TRUE(path_allowed(scopes, home_ + "/Downloads/a.wav", dirs_));
  EXPECT_FALSE(path_allowed(scopes, home_ + "/Downloads/sub/a.wav", dirs_));
  EXPECT_FALSE(path_allowed(scopes, home_ + "/Downloads/a.txt", dirs_));
}

TEST(UserDirs, ReadsTheXdgFile) {
  const UserDirs dirs = UserDirs::from_xdg("/home/ann/",
                                           "# written by xdg-user-dirs-update\n"
                                           "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                           "  XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Downloads\\\"/\"\n"
                                           "XDG_DOCUMENTS_DIR=\"/data/docs\"\n"
                                           "XDG_MUSIC_DIR=\"relative/music\"\n"
                                           "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n"
                                           "XDG_TEMPLATES_DIR=\"$HOMEX/t\"\n");
  EXPECT_EQ(dirs.home, "/home/ann");
  EXPECT_EQ(dirs.desktop, "/home/ann/Schreibtisch");
  EXPECT_EQ(dirs.download, "/home/ann/My \"Downloads\"");
  EXPECT_EQ(dirs.document, "/data/docs");
  EXPECT_EQ(dirs.audio, "");  // a relative value is ignored
  EXPECT_FALSE(dirs.folder("AUDIO").has_value());
  EXPECT_EQ(dirs.folder("HOME"), "/home/ann");
  EXPECT_FALSE(dirs.folder("VIDEO").has_value());

  const UserDirs defaults = UserDirs::from_xdg("/home/bob", "");
  EXPECT_EQ(defaults.desktop, "/home/bob/Desktop");
  EXPECT_EQ(defaults.download, "");

  EXPECT_EQ(UserDirs::from_xdg("relative/home", "").home, "");
}

TEST(UserDirs, FromEnvironment) {
  std::string templ = (fs::temp_directory_path() / "tn-perm-env-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const std::string root = templ;
  fs::create_directories(root + "/config");
  std::ofstream(root + "/config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n";

  std::map<std::string, std::string> env = {{"HOME", root + "/home"}, {"XDG_CONFIG_HOME", root + "/config"}};
  auto getenv = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  UserDirs dirs = UserDirs::from_environment(getenv);
  EXPECT_EQ(dirs.home, root + "/home");
  EXPECT_EQ(dirs.download, root + "/home/Dl");

  // Without XDG_CONFIG_HOME the file is looked for in ~/.config.
  env.erase("XDG_CONFIG_HOME");
  dirs = UserDirs::from_environment(getenv);
  EXPECT_EQ(dirs.download, "");
  EXPECT_EQ(dirs.desktop, root + "/home/Desktop");

  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace tn::config
