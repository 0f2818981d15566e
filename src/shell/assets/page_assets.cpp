/*
 * Packs a folder of built pages into one byte format and serves files from it. The pack holds the
 * magic and an entry count, then for each file its path, MIME type, original size and
 * Brotli-compressed bytes. Integers are 8-byte little-endian and strings are a length followed by
 * their bytes. build_page_pack writes this layout and PageAssets::parse reads it back into entries
 * keyed by path. Each lookup normalises the requested path and decompresses the entry afresh.
 */
#include "shell/assets/page_assets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace tn::shell {

namespace {

constexpr char kMagic[4] = {'T', 'N', 'P', 'K'};

// A cursor over the pack whose reads never move past its end; read_u64 and read_bytes leave the
// position unchanged when they fail.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  bool read_u64(std::uint64_t& out) {
    if (pos_ + 8 > data_.size()) return false;
    out = 0;
    // Little-endian: byte pos_ is the lowest.
    for (int i = 7; i >= 0; --i) out = (out << 8) | data_[pos_ + static_cast<std::size_t>(i)];
    pos_ += 8;
    return true;
  }
  bool read_bytes(std::uint64_t n, std::span<const std::uint8_t>& out) {
    // Comparing n with the remaining length, rather than adding n to pos_, cannot overflow even
    // for a huge length from a damaged pack.
    if (n > data_.size() - pos_) return false;
    out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  bool read_string(std::string& out) {
    std::uint64_t n = 0;
    std::span<const std::uint8_t> s;
    if (!read_u64(n) || !read_bytes(n, s)) return false;
    out.assign(s.begin(), s.end());
    return true;
  }
  bool at_end() const { return pos_ == data_.size(); }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  // Writes little-endian to match Reader::read_u64.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_string(std::vector<std::uint8_t>& out, const std::string& s) {
  put_u64(out, s.size());
  out.insert(out.end(), s.begin(), s.end());
}

std::string strip_query(const std::string& path) {
  auto end = path.find_first_of("?#");
  std::string p = end == std::string::npos ? path : path.substr(0, end);
  // An empty path and "/" map to the index page; "/app.js?v=2" becomes "/app.js" and "app.js"
  // becomes "/app.js".
  if (p.empty() || p == "/") return "/index.html";
  if (p.front() != '/') p.insert(p.begin(), '/');
  return p;
}

}  // namespace

std::string mime_type_for_path(const std::string& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html"},        {".js", "text/javascript"},   {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},         {".webp", "image/webp"},       {".ico", "image/x-icon"},
      {".woff", "font/woff"},        {".woff2", "font/woff2"},      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"}, {".wav", "audio/wav"},         {".mp3", "audio/mpeg"},
      {".txt", "text/plain"},        {".map", "application/json"},
  };
  for (const auto& [ext, type] : kTypes) {
    const std::size_t n = std::strlen(ext);
    // A case-sensitive suffix match over the table, in order; an unlisted or upper-case extension
    // gets application/octet-stream.
    if (path.size() >= n && path.compare(path.size() - n, n, ext) == 0) return type;
  }
  return "application/octet-stream";
}

Expected<PageAssets> PageAssets::parse(std::span<const std::uint8_t> pack) {
  Reader r(pack);
  std::span<const std::uint8_t> magic;
  std::uint64_t count = 0;
  if (!r.read_bytes(4, magic) || std::memcmp(magic.data(), kMagic, 4) != 0 || !r.read_u64(count)) {
    return unexpected(std::string("page pack: bad header"));
  }
  PageAssets assets;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string path;
    Entry e;
    std::uint64_t compressed_size = 0;
    if (!r.read_string(path) || !r.read_string(e.mime_type) || !r.read_u64(e.original_size) ||
        !r.read_u64(compressed_size) || !r.read_bytes(compressed_size, e.compressed)) {
      return unexpected(std::string("page pack: truncated entry"));
    }
    assets.entries_.emplace(std::move(path), std::move(e));
  }
  // Bytes after the last entry invalidate the whole pack, so the count and the contents must match
  // exactly.
  if (!r.at_end()) return unexpected(std::string("page pack: trailing bytes"));
  return assets;
}

std::optional<PageAsset> PageAssets::find(const std::string& path) const {
  const std::string key = strip_query(path);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  // The buffer is sized from the stored original size; the decode must fill it exactly, or the
  // asset counts as missing.
  PageAsset asset{key, it->second.mime_type, std::vector<std::uint8_t>(it->second.original_size)};
  std::size_t decoded = asset.bytes.size();
  if (BrotliDecoderDecompress(it->second.compressed.size(), it->second.compressed.data(), &decoded,
                              asset.bytes.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != asset.bytes.size()) {
    return std::nullopt;
  }
  return asset;
}

Expected<PageAsset> PageAssets::serve(const std::string& path) const {
  if (auto asset = find(path)) return std::move(*asset);
  // Any path that finds no asset is answered with /index.html; only a pack without a usable index
  // reports not found.
  if (auto index = find("/index.html")) return std::move(*index);
  return unexpected(std::string("page not found: ") + path);
}

std::vector<std::string> PageAssets::paths() const {
  std::vector<std::string> out;
  for (const auto& [path, entry] : entries_) out.push_back(path);
  return out;
}

Expected<std::vector<std::uint8_t>> build_page_pack(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return unexpected("not a folder: " + dir);
  std::vector<fs::path> files;
  // An error while listing stops the walk and fails the build instead of producing a partial pack.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (ec) return unexpected("cannot list " + dir + ": " + ec.message());
  // Sorting makes the entry order, and so the pack bytes, independent of the order in which the
  // file system lists files.
  std::sort(files.begin(), files.end());

  std::vector<std::uint8_t> out(kMagic, kMagic + 4);
  put_u64(out, files.size());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return unexpected("cannot read " + file.string());
    std::vector<std::uint8_t> compressed(BrotliEncoderMaxCompressedSize(data.size()) + 16);
    std::size_t compressed_size = compressed.size();
    // Quality 9 with the default window; compressed_size comes back as the number of bytes
    // actually written.
    if (!BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(), data.data(),
                               &compressed_size, compressed.data())) {
      return unexpected("cannot compress " + file.string());
    }
    // Keys use forward slashes and a leading '/', the same form strip_query produces for lookups:
    // "assets/app.js" under dir becomes "/assets/app.js".
    const std::string key = "/" + fs::relative(file, dir).generic_string();
    put_string(out, key);
    put_string(out, mime_type_for_path(key));
    put_u64(out, data.size());
    put_u64(out, compressed_size);
    out.insert(out.end(), compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(compressed_size));
  }
  return out;
}

}  // namespace tn::shell
