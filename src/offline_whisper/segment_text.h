// Text handling for whisper.cpp's segment output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tn::offline_whisper {

// Valid UTF-8: every maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Drops bracketed spans ("[MUSIC]", nested ones as a whole; after an unmatched "[" the rest) and
// keeps a "]" that closes nothing. Input and output are valid UTF-8.
std::string remove_bracketed_spans(std::string_view text);

// Splits on Unicode whitespace and joins the pieces with one space.
std::string collapse_whitespace(std::string_view text);

// remove_bracketed_spans, then collapse_whitespace.
std::string clean_segment_text(std::string_view text);

// Unicode scalar values in valid UTF-8.
std::size_t count_chars(std::string_view text);

}  // namespace tn::offline_whisper
