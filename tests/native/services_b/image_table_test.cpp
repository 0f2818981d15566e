/*
 * Tests the image helpers and the image table. checker() builds a 3x2 RGBA image through
 * image_from_rgba. The PNG test writes that image with write_png, then reads it back both through
 * load_image_file and through decode_image on the raw file bytes, expecting identical pixels.
 * Other tests check that bad sizes, non-image bytes, relative paths and missing files are refused.
 * They also check that ImageTable hands out an id that get and remove honour until the image is
 * removed.
 */
#include "shell/services/image_table.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tn::shell {
namespace {

// The returned name is GLib-allocated, so it is copied into the path before g_free releases it.
std::filesystem::path temp_dir() {
  gchar* dir = g_dir_make_tmp("tn-image-XXXXXX", nullptr);
  std::filesystem::path path(dir);
  g_free(dir);
  return path;
}

Image checker() {
  std::vector<std::uint8_t> rgba;
  // Six pixels (3 wide, 2 high) of four bytes each give the 24 bytes a 3x2 image needs. Pixel i
  // has red i*40 (0 to 200), green 255 minus that, blue 7, and alpha 128 for even i and 255 for
  // odd i, so every pixel differs and half are translucent.
  for (int i = 0; i < 3 * 2; ++i) {
    const std::uint8_t v = static_cast<std::uint8_t>(i * 40);
    rgba.insert(rgba.end(), {v, static_cast<std::uint8_t>(255 - v), 7, static_cast<std::uint8_t>(i % 2 ? 255 : 128)});
  }
  auto image = image_from_rgba(3, 2, rgba);
  EXPECT_TRUE(image);
  return *image;
}

TEST(ImageTable, PngRoundTripKeepsThePixels) {
  const auto dir = temp_dir();
  const Image original = checker();
  ASSERT_TRUE(write_png(original, dir / "icon.png"));
  // A successful write must leave no ".tmp" file next to the PNG.
  EXPECT_FALSE(std::filesystem::exists(dir / "icon.png.tmp"));

  auto loaded = load_image_file(dir / "icon.png");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->width, 3);
  EXPECT_EQ(loaded->height, 2);
  EXPECT_EQ(loaded->rgba, original.rgba);

  std::ifstream in(dir / "icon.png", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto decoded = decode_image(bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->rgba, original.rgba);
  std::filesystem::remove_all(dir);
}

TEST(ImageTable, BadInputGetsAClearError) {
  // A 2x2 image needs 16 bytes, so 15 is refused; a zero side and a side above kMaxImageSide are
  // refused with an empty buffer.
  EXPECT_FALSE(image_from_rgba(2, 2, std::vector<std::uint8_t>(15)));
  EXPECT_FALSE(image_from_rgba(0, 2, {}));
  EXPECT_FALSE(image_from_rgba(kMaxImageSide + 1, 1, {}));
  auto garbage = decode_image({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  ASSERT_FALSE(garbage);
  EXPECT_NE(garbage.error().find("not an image"), std::string::npos) << garbage.error();
  EXPECT_FALSE(decode_image({}));
  // A relative path is refused just like a file that does not exist.
  EXPECT_FALSE(load_image_file("relative.png"));
  EXPECT_FALSE(load_image_file("/nonexistent/icon.png"));
}

TEST(ImageTable, KeepsImagesByResourceId) {
  ImageTable table;
  const auto rid = table.add(checker());
  ASSERT_TRUE(table.get(rid));
  EXPECT_EQ(table.get(rid)->width, 3);
  // remove answers true only for an id still in the table, so removing the same id a second time
  // gives false.
  EXPECT_TRUE(table.remove(rid));
  EXPECT_FALSE(table.get(rid));
  EXPECT_FALSE(table.remove(rid));
}

}  // namespace
}  // namespace tn::shell
