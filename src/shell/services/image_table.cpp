/*
 * Converts pictures into the packed, unpremultiplied RGBA layout of Image and keeps those images
 * in a mutex-guarded map keyed by resource id. Raw RGBA is checked for size and length. Encoded
 * bytes and files both go through one gdk-pixbuf loader routine that refuses oversized pictures
 * before their pixels are allocated and then copies the decoded rows out. write_png goes the other
 * way through a temporary file, and ids come from one process-wide atomic counter.
 */
#include "shell/services/image_table.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>

#include "shell/services/regular_file.h"

namespace tn::shell {

namespace {

// Takes ownership of the GError: it copies the message, frees the error, and uses the fallback
// text when there is no error.
std::string take_error(GError* error, const std::string& fallback) {
  std::string text = error ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

Expected<Image> from_pixbuf(GdkPixbuf* pixbuf) {
  // Adding alpha yields a new four-channel pixbuf whatever the source had, so the copy below can
  // assume 4 bytes per pixel; this pixbuf must be unreferenced here.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  if (rgba == nullptr) return unexpected(std::string("could not convert the image to RGBA"));
  Image image;
  image.width = gdk_pixbuf_get_width(rgba);
  image.height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  // The rowstride may exceed width*4, so rows are copied one by one into a packed buffer; with
  // width 3 and stride 16, each row copies 12 bytes and skips 4.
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
  // fetch_add returns the value from before the increment, so ids start at 1 and no two callers
  // get the same one.
  return next.fetch_add(1);
}

Expected<Image> image_from_rgba(int width, int height, std::vector<std::uint8_t> rgba) {
  if (auto ok = check_size(width, height); !ok) return unexpected(ok.error());
  // For example, a 2x3 image needs 2*3*4 = 24 bytes; the size_t cast keeps the product out of int
  // arithmetic.
  const std::size_t expected = static_cast<std::size_t>(width) * height * 4;
  if (rgba.size() != expected) {
    return unexpected("the RGBA data holds " + std::to_string(rgba.size()) + " bytes; a " + std::to_string(width) +
                      "x" + std::to_string(height) + " image needs " + std::to_string(expected));
  }
  return Image{width, height, std::move(rgba)};
}

namespace {

// Decodes what `feed` writes into the loader (false: the write failed and `error` says why); a
// picture larger than kMaxImageSide is refused before its pixels are allocated, and `feed` may
// stop early once `too_big` says so.
Expected<Image> decode_with(const std::function<bool(GdkPixbufLoader*, const bool& too_big, GError** error)>& feed) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool too_big = false;
  // Fires once the loader knows the dimensions. A picture over the limit is scaled to 1x1 so its
  // full pixels are never allocated, and the flag makes feed stop and the result be refused.
  g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int w, int h, gpointer flag) {
                     if (w <= kMaxImageSide && h <= kMaxImageSide) return;
                     gdk_pixbuf_loader_set_size(l, 1, 1);
                     *static_cast<bool*>(flag) = true;
                   }),
                   &too_big);
  GError* error = nullptr;
  const bool written = feed(loader, too_big, &error);
  // The close error is collected only when writing succeeded, because a failed write has already
  // filled error.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  Expected<Image> result = unexpected(std::string());
  if (too_big) {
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

}  // namespace

Expected<Image> decode_image(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return unexpected(std::string("the image data is empty"));
  return decode_with([&bytes](GdkPixbufLoader* loader, const bool&, GError** error) {
    return gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), error) != FALSE;
  });
}

Expected<Image> load_image_file(const std::filesystem::path& path) {
  if (!path.is_absolute()) return unexpected("the image path must be absolute: " + path.string());
  // Never waits on a FIFO or a device: only a regular file is read.
  auto opened = open_regular_file(path.string(), O_RDONLY);
  if (!opened) return unexpected("could not read the image " + opened.error());
  const int fd = (*opened)->get();
  bool read_failed = false;
  auto image = decode_with([fd, &read_failed](GdkPixbufLoader* loader, const bool& too_big, GError** error) {
    std::uint8_t buffer[64 * 1024];
    // Reads 64 KiB at a time: an interrupted read is retried, end of file ends the loop, and
    // too_big stops reading early.
    while (!too_big) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        read_failed = true;
        g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(errno), "%s", std::strerror(errno));
        return false;
      }
      if (n == 0) break;
      if (!gdk_pixbuf_loader_write(loader, buffer, static_cast<gsize>(n), error)) return false;
    }
    return true;
  });
  // read_failed separates a read error from a decode error, so only a read error names the file.
  if (!image && read_failed) return unexpected("could not read the image " + path.string() + ": " + image.error());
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
  // Writing to a .tmp sibling and then renaming it means the target path never shows a
  // half-written PNG.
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
  // Returns a copy made under the lock, so the caller's image does not depend on later removals.
  return it->second;
}

bool ImageTable::remove(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  return images_.erase(rid) > 0;
}

}  // namespace tn::shell
