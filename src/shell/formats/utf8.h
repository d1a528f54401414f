// UTF-8 as browsers decode it (the Encoding Standard): well-formed sequences
// only, no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

struct Utf8Step {
  char32_t code = 0;       // U+FFFD for an ill-formed sequence
  std::size_t length = 0;  // bytes taken, at least one
  bool well_formed = false;
};

// Decodes the sequence at the start of `bytes`, which is not empty. An
// ill-formed one takes its maximal ill-formed subsequence.
Utf8Step decode_utf8_step(std::string_view bytes);

// `bytes` with one replacement character in place of each maximal ill-formed
// subsequence.
std::string replace_invalid_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

}  // namespace shell
