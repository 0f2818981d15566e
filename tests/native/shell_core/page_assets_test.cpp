/*
 * Tests packing a built page folder into one byte blob and reading it back: build_page_pack walks
 * a folder, PageAssets::parse rebuilds a lookup from the bytes, and serve answers a request path,
 * falling back to index.html. Further tests check that cut or padded packs are refused, that the
 * embedded pack matches the build output folder file for file, and the extension-to-MIME table.
 */
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "shell/assets/page_assets.h"

namespace tn::shell {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  // The name depends only on the process id, so tests in one process reuse the same folder one
  // after another; each destructor removes it before the next test builds it again.
  TempDir() : path_(fs::temp_directory_path() / ("tn-assets-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  void write(const std::string& rel, const std::string& content) const {
    fs::create_directories((path_ / rel).parent_path());
    std::ofstream(path_ / rel, std::ios::binary) << content;
  }

 private:
  fs::path path_;
};

TEST(PageAssets, PackRoundTripsEveryFileAndFallsBackToIndex) {
  TempDir dir;
  dir.write("index.html", "<!doctype html><div id=root></div>");
  dir.write("assets/app.js", std::string(100000, 'x') + "console.log(1)");
  dir.write("pcm-worklet-processor.js", "registerProcessor('x', class {})");
  auto pack = build_page_pack(dir.path().string());
  ASSERT_TRUE(pack.has_value()) << pack.error();
  auto assets = PageAssets::parse(*pack);
  ASSERT_TRUE(assets.has_value()) << assets.error();

  // Paths gain a leading slash; here they come back in byte order.
  EXPECT_EQ(assets->paths(), (std::vector<std::string>{"/assets/app.js", "/index.html", "/pcm-worklet-processor.js"}));
  auto js = assets->serve("/assets/app.js");
  ASSERT_TRUE(js.has_value());
  // 100000 filler bytes plus the 14 of console.log(1).
  EXPECT_EQ(js->bytes.size(), 100014u);
  EXPECT_EQ(js->mime_type, "text/javascript");

  // The root, an empty path, an unknown route, a query string, a missing file and a fragment all
  // resolve to /index.html as text/html.
  for (const std::string path : {"/", "", "/recordings/42", "/index.html?x=1", "/nope.css", "/index.html#/floater"}) {
    auto served = assets->serve(path);
    ASSERT_TRUE(served.has_value()) << path;
    EXPECT_EQ(served->path, "/index.html") << path;
    EXPECT_EQ(served->mime_type, "text/html") << path;
  }
}

TEST(PageAssets, DamagedPacksAreRefused) {
  TempDir dir;
  dir.write("index.html", "hello");
  auto pack = build_page_pack(dir.path().string());
  ASSERT_TRUE(pack.has_value());
  // Cuts at the start, inside the pack and one byte short of the end, plus one trailing byte
  // below, must all fail to parse.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{12}, pack->size() - 1}) {
    std::vector<std::uint8_t> truncated(pack->begin(), pack->begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(PageAssets::parse(truncated).has_value()) << cut;
  }
  auto extra = *pack;
  extra.push_back(0);
  EXPECT_FALSE(PageAssets::parse(extra).has_value());
}

TEST(PageAssets, EmbeddedPackHoldsEveryBuiltFile) {
  std::set<std::string> built;
  // TN_DIST_DIR is the build output folder; each regular file becomes a slash-prefixed relative
  // path to compare with the embedded pack's list, and each size is checked against the file on
  // disk.
  for (const auto& entry : fs::recursive_directory_iterator(TN_DIST_DIR)) {
    if (entry.is_regular_file()) built.insert("/" + fs::relative(entry.path(), TN_DIST_DIR).generic_string());
  }
  ASSERT_FALSE(built.empty());
  const auto paths = PageAssets::embedded().paths();
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), built);
  EXPECT_TRUE(built.count("/index.html"));
  EXPECT_TRUE(built.count("/pcm-worklet-processor.js"));
  for (const auto& p : built) {
    auto asset = PageAssets::embedded().find(p);
    ASSERT_TRUE(asset.has_value()) << p;
    EXPECT_EQ(asset->bytes.size(), fs::file_size(fs::path(TN_DIST_DIR) / p.substr(1))) << p;
  }
}

TEST(MimeTypes, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},          {"/a/b.js", "text/javascript"}, {"/x.css", "text/css"},
      {"/logo.svg", "image/svg+xml"},        {"/f.woff2", "font/woff2"},     {"/d.json", "application/json"},
      {"/unknown.bin", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for_path(path), type) << path;
}

}  // namespace
}  // namespace tn::shell
