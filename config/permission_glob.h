// Glob matching for permission patterns (window labels, URL paths, opener URLs, file paths).
#pragma once

#include <string_view>

namespace tn::config {

enum class GlobMode {
  // '*' matches any run of characters, '/' included (URLs, window labels).
  kFlat,
  // '*' and '?' stop at '/', '**' crosses it (file-system paths).
  kPath,
};

// '*' and '?' are the only special characters; everything else matches itself.
bool glob_match(std::string_view pattern, std::string_view text, GlobMode mode);

}  // namespace tn::config
