// The built pages, embedded in the binary as one brotli-compressed pack keyed by path.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/expected.h"

namespace tn::shell {

struct PageAsset {
  std::string path;  // "/index.html"
  std::string mime_type;
  std::vector<std::uint8_t> bytes;
};

class PageAssets {
 public:
  // Parses a pack written by the embed tool. The pack's memory must outlive this object.
  static Expected<PageAssets> parse(std::span<const std::uint8_t> pack);
  // The pack compiled into this binary.
  static const PageAssets& embedded();

  // The file at `path` (query and fragment ignored); a path not in the table gives "/index.html".
  Expected<PageAsset> serve(const std::string& path) const;
  std::optional<PageAsset> find(const std::string& path) const;
  std::vector<std::string> paths() const;

 private:
  struct Entry {
    std::string mime_type;
    std::uint64_t original_size = 0;
    std::span<const std::uint8_t> compressed;
  };
  std::map<std::string, Entry> entries_;
};

std::string mime_type_for_path(const std::string& path);

// Writes a pack: every regular file under `dir`, keyed by "/" + its relative path.
Expected<std::vector<std::uint8_t>> build_page_pack(const std::string& dir);

}  // namespace tn::shell
