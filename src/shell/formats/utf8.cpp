/*
 * Decodes UTF-8 one sequence at a time. The whole-text functions loop over decode_utf8_step and
 * drop the bytes it took, at least one each round, so they end on any input.
 */
#include "shell/formats/utf8.h"

namespace shell {

Utf8Step decode_utf8_step(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {.code = lead, .length = 1, .well_formed = true};
  std::size_t needed = 0;
  char32_t code = 0;
  // Bounds for the next byte only. The lead byte may narrow them for the first continuation byte,
  // after which the loop restores the full range.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  }
  // Leads 0x80 to 0xC1 and above 0xF4 match no branch; needed stays 0 and they are taken alone as
  // ill-formed.
  std::size_t length = 1;
  while (length <= needed && length < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[length]);
    // The byte that does not fit is left for the next step, so in E4 41 the "A" survives.
    if (next < low || next > high) break;
    code = (code << 6) | (next & 0x3Fu);
    low = 0x80;
    high = 0xBF;
    ++length;
  }
  // Input that ends early fails this test: a final E4 B8 has length 2 where 3 is required, and
  // both bytes count as one ill-formed sequence.
  if (needed > 0 && length == needed + 1)
    return {.code = code, .length = length, .well_formed = true};
  return {.code = 0xFFFD, .length = length, .well_formed = false};
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8Step step = decode_utf8_step(bytes);
    text.append(step.well_formed ? bytes.substr(0, step.length) : kReplacementCharacter);
    bytes.remove_prefix(step.length);
  }
  return text;
}

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const Utf8Step step = decode_utf8_step(bytes);
    if (!step.well_formed) return false;
    bytes.remove_prefix(step.length);
  }
  return true;
}

}  // namespace shell
