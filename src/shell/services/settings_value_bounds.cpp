#include "shell/services/settings_value_bounds.h"

#include <vector>

namespace tn::settings {

using nlohmann::json;

namespace {

enum class Problem { kNone, kTooDeep, kNul, kNotUtf8, kTooBig };

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF): the JSON writer
// throws on anything else, so such a text could never be saved.
bool is_utf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    std::size_t extra = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c < 0x80) {
      ++p;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) <= extra) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i <= extra; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += extra + 1;
  }
  return true;
}

struct Measure {
  Problem problem = Problem::kNone;
  std::size_t bytes = 0;
};

// Length of a text as the JSON writer puts it: quoted, with quotes, backslashes and control
// characters escaped. Sets `nul` when the text holds a NUL character, `bad` when it is not UTF-8.
std::size_t quoted_length(const std::string& text, bool& nul, bool& bad) {
  if (!is_utf8(text)) bad = true;
  std::size_t n = 2;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) nul = true;
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
      n += 2;
    } else if (c < 0x20) {
      n += 6;  // \u00XX
    } else {
      n += 1;
    }
  }
  return n;
}

// One walk over the value with a stack of its own: the nesting, NUL characters and the length of
// the value written with two-space indentation at `level`. Stops at the first problem, or once the
// length passes `limit`.
Measure measure(const json& value, std::size_t level, std::size_t limit) {
  struct Node {
    const json* value;
    std::size_t level;  // indentation of the node's closing line
    std::size_t depth;  // arrays and objects from the value's root down to this node
  };
  Measure m;
  std::vector<Node> pending{{&value, level, value.is_structured() ? 1u : 0u}};
  while (!pending.empty()) {
    const Node node = pending.back();
    pending.pop_back();
    const json& v = *node.value;
    bool nul = false, bad = false;
    if (v.is_string()) {
      m.bytes += quoted_length(v.get_ref<const std::string&>(), nul, bad);
    } else if (!v.is_structured()) {
      m.bytes += v.dump().size();  // a number, true, false or null: no recursion
    } else if (node.depth > kMaxValueNesting) {
      return {Problem::kTooDeep, m.bytes};
    } else if (v.empty()) {
      m.bytes += 2;
    } else {
      const std::size_t n = v.size();
      // "[\n", then per child its indentation and ",\n" (the last one "\n"), then the closing
      // line's indentation and "]"
      m.bytes += 2 + 2 * node.level + n * (2 * (node.level + 1) + 2);
      if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
          m.bytes += quoted_length(it.key(), nul, bad) + 2;  // the quoted key, then ": "
          pending.push_back({&it.value(), node.level + 1, node.depth + 1});
        }
      } else {
        for (const auto& child : v) pending.push_back({&child, node.level + 1, node.depth + 1});
      }
    }
    if (nul) return {Problem::kNul, m.bytes};
    if (bad) return {Problem::kNotUtf8, m.bytes};
    if (m.bytes > limit) return {Problem::kTooBig, m.bytes};
  }
  return m;
}

}  // namespace

std::size_t written_size(const json& value, std::size_t level, std::size_t limit) {
  const Measure m = measure(value, level, limit);
  return m.problem == Problem::kNone || m.problem == Problem::kNul || m.problem == Problem::kNotUtf8 ? m.bytes
                                                                                                     : limit + 1;
}

std::optional<std::string> entry_refusal(const std::string& key, const json& value) {
  bool nul = false, bad = false;
  // Two spaces, the quoted key, ": ", the value, ",\n".
  const std::size_t key_bytes = 2 + quoted_length(key, nul, bad) + 2 + 2;
  if (nul) return "the key holds a NUL character";
  if (bad) return "the key is not UTF-8 text";
  const std::size_t limit = key_bytes < kMaxEntryBytes ? kMaxEntryBytes - key_bytes : 0;
  switch (measure(value, 1, limit).problem) {
    case Problem::kNone:
      return std::nullopt;
    case Problem::kTooDeep:
      return "the value nests arrays or objects more than " + std::to_string(kMaxValueNesting) + " levels deep";
    case Problem::kNul:
      return "the value holds a NUL character";
    case Problem::kNotUtf8:
      return "the value holds text that is not UTF-8";
    case Problem::kTooBig:
      return "the value takes more than " + std::to_string(kMaxEntryBytes / (1024 * 1024)) +
             " MiB in the settings file";
  }
  return std::nullopt;
}

}  // namespace tn::settings
