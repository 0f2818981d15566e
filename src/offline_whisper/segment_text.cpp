/*
 * Cleans whisper.cpp segment text. utf8_lossy turns arbitrary bytes into valid UTF-8.
 * clean_segment_text then drops bracketed spans and joins the remaining whitespace-separated
 * pieces with single spaces. Validation checks each byte against the UTF-8 well-formedness ranges,
 * while next_char and count_chars rely on valid input and do no checks of their own, so they
 * should only see text that has passed through utf8_lossy.
 */
#include "offline_whisper/segment_text.h"

namespace tn::offline_whisper {

namespace {

// The replacement character, appended once for each invalid run.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid sequence at `i`, or 0 with `consumed` set to the maximal invalid prefix.
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& consumed) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  consumed = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  // The lead byte narrows the second byte: E0 needs A0..BF against overlong forms, ED needs 80..9F
  // against surrogates, F0 needs 90..BF against overlong forms, and F4 needs 80..8F to stay at or
  // below U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // C0, C1, F5..FF and a stray continuation byte never start a sequence, so exactly one byte is
    // replaced.
    return 0;
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i + k]);
    const bool ok = k == 1 ? (b >= lo && b <= hi) : is_continuation(b);
    if (!ok) return 0;
    // consumed grows with each accepted byte, so a sequence cut short by a bad byte or by the end
    // is replaced as one unit: E2 82 followed by 'A' becomes one replacement and 'A' is kept.
    consumed = k + 1;
  }
  return need;
}

// Decodes one scalar value from valid UTF-8 at `i`, advancing `i`.
char32_t next_char(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // The length comes from the lead byte alone and is clipped at the end of the text, so a
  // truncated sequence never reads past it.
  std::size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  if (i + len > s.size()) len = s.size() - i;
  char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return c;
}

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t len = valid_sequence(bytes, i, consumed);
    if (len > 0) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append(kReplacement);
      i += consumed;
    }
  }
  return out;
}

std::string remove_bracketed_spans(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t depth = 0;
  for (char c : text) {  // '[' and ']' are ASCII and never part of a multi-byte sequence
    if (c == '[') {
      // Each '[' deepens the span even inside another span, so "[a [b] c] d" keeps only " d".
      ++depth;
    } else if (c == ']' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      out.push_back(c);
    }
  }
  return out;
}

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  std::size_t piece_start = 0;
  bool in_piece = false;
  // Appends the open piece, preceded by a space unless it is the first, so leading, trailing and
  // repeated whitespace never reach the output.
  auto flush = [&](std::size_t end) {
    if (!in_piece) return;
    if (!out.empty()) out.push_back(' ');
    out.append(text.substr(piece_start, end - piece_start));
    in_piece = false;
  };
  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t c = next_char(text, i);
    // Multi-byte spaces such as U+3000 end a piece too, not only ASCII ones.
    if (is_unicode_whitespace(c)) {
      flush(at);
    } else if (!in_piece) {
      in_piece = true;
      piece_start = at;
    }
  }
  // Emits a piece that runs to the end of the text.
  flush(text.size());
  return out;
}

std::string clean_segment_text(std::string_view text) { return collapse_whitespace(remove_bracketed_spans(text)); }

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    // Counts lead bytes only; each continuation byte belongs to the value before it.
    if (!is_continuation(static_cast<unsigned char>(c))) ++n;
  }
  return n;
}

}  // namespace tn::offline_whisper
