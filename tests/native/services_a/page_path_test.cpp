// The file and image services refuse a path outside the user's folders with one text that names
// only the path as the page gave it, wherever the path leads: where a link points and what lies
// outside stay in the program's log.
#include "shell/services/page_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/permission_table.h"
#include "shell/services/file_handles.h"
#include "shell/services/fs_service.h"
#include "shell/services/image_service.h"
#include "test_shell.h"

namespace tn::services_a::testing {
namespace {

namespace fs = std::filesystem;

// Runs the test from another working folder and comes back.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(before_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path before_;
};

TEST(PagePathRefusal, NamesOnlyThePathThePageGaveForTheFileAndImageServices) {
  TempDir dir;
  const fs::path home = dir.path() / "home";
  const fs::path outside = dir.path() / "private-outside";
  fs::create_directories(home / "Downloads");
  fs::create_directories(outside);
  std::ofstream(outside / "secret.png") << "not for the pages";
  fs::create_symlink(outside / "secret.png", home / "Downloads" / "link.png");
  fs::create_symlink(outside, home / "Downloads" / "out");
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  // The program's working folder lies outside the user's folders.
  WorkingFolder working(outside);

  TestShell shell;
  auto files = shell::make_fs_service(std::make_shared<shell::FileHandleTable>());
  auto images = shell::make_image_service(std::make_shared<shell::ImageTable>(),
                                          config::build_permission_table()->global_scopes.at("fs"));
  const std::string h = home.string();
  const std::string paths[] = {
      h + "/Downloads/link.png",            // a link in an allowed folder to a file outside
      h + "/Downloads/out/secret.png",      // through a linked folder
      h + "/Downloads/out/missing.png",     // through a linked folder, to nothing
      "/proc/self/cwd/secret.png",          // the working folder
      "/proc/self/cwd/../private-outside",  // and around it
      h + "/Downloads/../../private-outside/secret.png",
      (outside / "secret.png").string(),  // a plain path outside
      "/etc/hostname",
      "Downloads/link.png",  // relative
  };
  struct Call {
    shell::Service& service;
    const char* operation;
    const char* prefix;  // what the service puts before a refusal
  };
  const Call calls[] = {
      {*files, "read_file", "fs.read_file: "},
      {*files, "exists", "fs.exists: "},
      {*images, "from_path", ""},
  };
  for (const auto& path : paths) {
    for (const auto& call : calls) {
      SCOPED_TRACE(std::string(call.operation) + " " + path);
      ::testing::internal::CaptureStderr();
      auto answer = shell.call(call.service, call.operation, {{"path", path}});
      const std::string log = ::testing::internal::GetCapturedStderr();
      ASSERT_EQ(answer.kind, Answer::Kind::kError);
      EXPECT_EQ(answer.error, call.prefix + shell::page_path_refusal(path));
      if (path.find(outside.string()) == std::string::npos) {
        EXPECT_EQ(answer.error.find(outside.string()), std::string::npos) << answer.error;
      }
      // The log says why, on one line under the service's tag.
      EXPECT_EQ(log.rfind("[" + call.service.name() + "] ", 0), 0u) << log;
      EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
    }
  }
  EXPECT_EQ(shell::page_path_refusal("/x"), "the path \"/x\" is outside the folders the pages may read");
}

}  // namespace
}  // namespace tn::services_a::testing
