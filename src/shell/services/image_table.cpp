#include "shell/services/image_table.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <atomic>
#include <cstring>

namespace tn::shell {

namespace {

std::string take_error(GError* error, const std::string& fallback) {
  std::string text = error ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

Expected<Image> from_pixbuf(GdkPixbuf* pixbuf) {
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  if (rgba == nullptr) return unexpected(std::string("could not convert the image to RGBA"));
  Image image;
  image.width = gdk_pixbuf_get_width(rgba);
  image.height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4,
                pixels + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(image.width) * 4);
  }
  g_object_unref(rgba);
  return image;
}

Status check_size(int width, int height) {
  if (width < 1 || height < 1) return unexpected(std::string("an image must be at least 1x1 pixels"));
  if (width > kMaxImageSide || height > kMaxImageSide) {
    return unexpected("an image may be at most " + std::to_string(kMaxImageSide) + " pixels on each side");
  }
  return {};
}

}  // namespace

std::uint32_t next_resource_id() {
  static std::atomic<std::uint32_t> next{1};
  return next.fetch_add(1);
}

Expected<Image> image_from_rgba(int width, int height, std::vector<std::uint8_t> rgba) {
  if (auto ok = check_size(width, height); !ok) return unexpected(ok.error());
  const std::size_t expected = static_cast<std::size_t>(width) * height * 4;
  if (rgba.size() != expected) {
    return unexpected("the RGBA data holds " + std::to_string(rgba.size()) + " bytes; a " + std::to_string(width) +
                      "x" + std::to_string(height) + " image needs " + std::to_string(expected));
  }
  return Image{width, height, std::move(rgba)};
}

Expected<Image> decode_image(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return unexpected(std::string("the image data is empty"));
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // Refuse oversized images before their pixels are allocated.
  g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int w, int h, gpointer) {
                     if (w <= kMaxImageSide && h <= kMaxImageSide) return;
                     gdk_pixbuf_loader_set_size(l, 1, 1);
                     g_object_set_data(G_OBJECT(l), "tn-too-big", GINT_TO_POINTER(1));
                   }),
                   nullptr);
  GError* error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error);
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  Expected<Image> result = unexpected(std::string());
  if (g_object_get_data(G_OBJECT(loader), "tn-too-big") != nullptr) {
    g_clear_error(&error);
    result = unexpected("an image may be at most " + std::to_string(kMaxImageSide) + " pixels on each side");
  } else if (!written || !closed || gdk_pixbuf_loader_get_pixbuf(loader) == nullptr) {
    result = unexpected("the data is not an image this program can read: " + take_error(error, "unknown format"));
  } else {
    g_clear_error(&error);
    result = from_pixbuf(gdk_pixbuf_loader_get_pixbuf(loader));
  }
  g_object_unref(loader);
  return result;
}

Expected<Image> load_image_file(const std::filesystem::path& path) {
  if (!path.is_absolute()) return unexpected("the image path must be absolute: " + path.string());
  int width = 0, height = 0;
  if (gdk_pixbuf_get_file_info(path.c_str(), &width, &height) == nullptr) {
    return unexpected("not an image file this program can read: " + path.string());
  }
  if (auto ok = check_size(width, height); !ok) return unexpected(ok.error());
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (pixbuf == nullptr) return unexpected("could not read the image " + path.string() + ": " + take_error(error, ""));
  auto image = from_pixbuf(pixbuf);
  g_object_unref(pixbuf);
  return image;
}

Status write_png(const Image& image, const std::filesystem::path& path) {
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4);
  g_bytes_unref(bytes);
  const std::filesystem::path temporary = path.string() + ".tmp";
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, temporary.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) return unexpected("could not write " + temporary.string() + ": " + take_error(error, ""));
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) return unexpected("could not write " + path.string() + ": " + ec.message());
  return {};
}

std::uint32_t ImageTable::add(Image image) {
  const auto rid = next_resource_id();
  std::lock_guard lock(mutex_);
  images_.emplace(rid, std::move(image));
  return rid;
}

std::optional<Image> ImageTable::get(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = images_.find(rid);
  if (it == images_.end()) return std::nullopt;
  return it->second;
}

bool ImageTable::remove(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  return images_.erase(rid) > 0;
}

}  // namespace tn::shell
