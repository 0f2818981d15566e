// What one settings value may be: the bounds that both the file loader and `set` apply, so that a
// value accepted by `set` always loads again at the next start, and copying, comparing or writing
// the store never recurses deeper than the bound.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tn::settings {

// Arrays and objects nested inside one value; the file's own object adds one level.
inline constexpr std::size_t kMaxValueNesting = 512;
inline constexpr std::size_t kMaxFileNesting = kMaxValueNesting + 1;

// Bytes one key and its value take in the file as the store writes it (indented by two spaces).
inline constexpr std::size_t kMaxEntryBytes = 8 * 1024 * 1024;

// Why `value` cannot be stored under `key`, or nothing when it can: nested deeper than
// kMaxValueNesting, a NUL character or bytes that are not UTF-8 in the key or in any text, or more
// than kMaxEntryBytes in the file. Walks the value without recursion and stops at the first bound
// it passes, so a value of any depth or size is checked safely.
std::optional<std::string> entry_refusal(const std::string& key, const nlohmann::json& value);

// The length of `value.dump(2)` written at indentation `level` (the file's members sit at level 1),
// counted without recursion; stops counting once the count passes `limit` and answers a number
// above it. Values nested deeper than kMaxValueNesting are not measured (answers `limit` + 1).
// Text that is not UTF-8 is counted as if it were.
std::size_t written_size(const nlohmann::json& value, std::size_t level, std::size_t limit);

}  // namespace tn::settings
