/*
 * Checks the image service's from_path operation against a temporary home folder. SetUp writes the
 * same one-pixel red PNG once inside home/Downloads and once in a sibling folder outside the home,
 * and points HOME and XDG_CONFIG_HOME at the temporary home. The service is built with the fs
 * scope of the real permission table and is called through TestShell, which runs the gate for the
 * given window. A successful load returns a resource id that the size operation then reads back.
 * Refusals are compared after the requested path is taken out, so every route out of the scope
 * must give the same text.
 */
#include "shell/services/image_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "config/permission_table.h"
#include "test_shell.h"

namespace tn::services_a::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds a 1×1 image from a single RGBA pixel with full red and full alpha.
shell::Image red_pixel() {
  auto image = shell::image_from_rgba(1, 1, {255, 0, 0, 255});
  EXPECT_TRUE(image);
  return *image;
}

class ImageFromPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = dir.path() / "home";
    outside = dir.path() / "outside";
    // Downloads must exist under the temporary home, since every allowed path in these tests lies
    // there; the outside folder sits beside the home, not under it.
    fs::create_directories(home / "Downloads");
    fs::create_directories(outside);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    // The same picture is written inside and outside. A refusal of the outside copy can then only
    // come from where it lies, not from its content.
    ASSERT_TRUE(shell::write_png(red_pixel(), home / "Downloads" / "icon.png"));
    ASSERT_TRUE(shell::write_png(red_pixel(), outside / "icon.png"));
  }

  // The window defaults to main; passing floater makes the gate check the same operation for the
  // second window.
  Answer from_path(const std::string& path, const std::string& window = "main") {
    return shell.call(*service, "from_path", {{"path", path}}, window);
  }

  // The error with the page's path taken out, so that two refusals can be compared.
  static std::string without(std::string error, const std::string& path) {
    // Every occurrence is replaced. For example, an error that names "/x/a.png" twice comes back
    // naming "P" twice.
    for (auto at = error.find(path); at != std::string::npos; at = error.find(path))
      error.replace(at, path.size(), "P");
    return error;
  }

  // Members are destroyed in reverse order, so dir goes last, after the service and shell that
  // worked inside it.
  TempDir dir;
  fs::path home, outside;
  TestShell shell;
  // The table is handed to the service, so an image loaded by from_path stays there for the later
  // size call on its rid.
  std::shared_ptr<shell::ImageTable> images = std::make_shared<shell::ImageTable>();
  std::unique_ptr<shell::Service> service =
      shell::make_image_service(images, config::build_permission_table()->global_scopes.at("fs"));
};

TEST_F(ImageFromPathTest, AnImageInsideTheUsersFoldersLoadsForEitherWindow) {
  // Both windows go through the gate, so each must be granted both from_path and size.
  for (const char* window : {"main", "floater"}) {
    auto loaded = from_path((home / "Downloads" / "icon.png").string(), window);
    ASSERT_TRUE(loaded.ok()) << window << ": " << loaded.error;
    auto size = shell.call(*service, "size", {{"rid", loaded.value}}, window);
    EXPECT_EQ(size.value, (json{{"width", 1}, {"height", 1}}));
  }
}

// Outside the folders the file service may read, by any road, the answer is one refusal that reads
// the same whether or not something is there.
TEST_F(ImageFromPathTest, PathsOutsideTheFileScopeAreRefusedAlike) {
  // Two links inside Downloads lead out, one to the outside file and one to the outside folder.
  // Paths that look inside therefore resolve outside.
  fs::create_symlink(outside / "icon.png", home / "Downloads" / "link.png");
  fs::create_symlink(outside, home / "Downloads" / "out");
  const std::string h = home.string();
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"outside", (outside / "icon.png").string()},
      {"outside_missing", (outside / "missing.png").string()},
      {"outside_missing_folder", (outside / "no" / "such.png").string()},
      {"dot_dot", h + "/Downloads/../../outside/icon.png"},
      {"dot_dot_missing", h + "/Downloads/../../outside/missing.png"},
      {"link_to_a_file_outside", h + "/Downloads/link.png"},
      {"through_a_linked_folder", h + "/Downloads/out/icon.png"},
      {"through_a_linked_folder_missing", h + "/Downloads/out/missing.png"},
      {"relative", "Downloads/icon.png"},
      {"system_file", "/etc/hostname"},
  };
  // first keeps the first refusal text seen; each later case must equal it once its own path is
  // replaced by P.
  std::string first;
  for (const auto& c : cases) {
    auto answer = from_path(c.path);
    ASSERT_EQ(answer.kind, Answer::Kind::kError) << c.name;
    const std::string error = without(answer.error, c.path);
    EXPECT_NE(error.find("outside the folders the pages may read"), std::string::npos) << c.name << ": " << error;
    if (first.empty()) first = error;
    EXPECT_EQ(error, first) << c.name;
  }
}

// A FIFO inside the folders is refused at once instead of holding a pool thread until a writer comes.
TEST_F(ImageFromPathTest, AFifoIsRefusedWithoutWaiting) {
  // Opening a FIFO for reading waits until a writer appears, so this answer shows the file type is
  // rejected without such a wait.
  const fs::path fifo = home / "Downloads" / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto answer = from_path(fifo.string());
  ASSERT_EQ(answer.kind, Answer::Kind::kError);
  EXPECT_NE(answer.error.find("not a regular file"), std::string::npos) << answer.error;
}

TEST_F(ImageFromPathTest, AMissingOrBrokenFileInsideTheFoldersSaysSo) {
  auto missing = from_path((home / "Downloads" / "missing.png").string());
  ASSERT_EQ(missing.kind, Answer::Kind::kError);
  EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;
  // Text that is not a PNG, placed inside Downloads, passes the scope check and reaches decoding,
  // which must name the problem.
  std::ofstream(home / "Downloads" / "broken.png") << "not a picture";
  auto broken = from_path((home / "Downloads" / "broken.png").string());
  ASSERT_EQ(broken.kind, Answer::Kind::kError);
  EXPECT_NE(broken.error.find("not an image"), std::string::npos) << broken.error;
}

}  // namespace
}  // namespace tn::services_a::testing
