// Images the pages create (icons for the tray and menus), kept by resource id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/expected.h"

namespace tn::shell {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, not premultiplied
};

// The largest side accepted, so that a bad file cannot ask for gigabytes.
constexpr int kMaxImageSide = 8192;

// One counter for every resource the shell hands to pages (images, menus, trays).
std::uint32_t next_resource_id();

// Checks width, height and byte count.
Expected<Image> image_from_rgba(int width, int height, std::vector<std::uint8_t> rgba);
// Decodes PNG, JPEG, ICO, ... (whatever gdk-pixbuf reads).
Expected<Image> decode_image(const std::vector<std::uint8_t>& bytes);
Expected<Image> load_image_file(const std::filesystem::path& path);
// Writes the image as PNG (atomically: temporary file, then rename).
Status write_png(const Image& image, const std::filesystem::path& path);

class ImageTable {
 public:
  std::uint32_t add(Image image);
  std::optional<Image> get(std::uint32_t rid) const;
  bool remove(std::uint32_t rid);

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, Image> images_;
};

}  // namespace tn::shell
