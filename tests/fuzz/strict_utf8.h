// Well-formed UTF-8 by the Unicode Standard's table of byte ranges, written
// apart from the program's own decoders so that the targets check them
// against something they do not share.
#pragma once

#include <cstddef>
#include <string_view>

namespace fuzz {

inline bool is_strict_utf8(std::string_view text) {
  struct Range {
    unsigned char low, high;
  };
  // For each lead byte range, the allowed range of the second byte; later
  // bytes are 80..BF.
  struct Form {
    unsigned char lead_low, lead_high;
    std::size_t length;
    Range second;
  };
  static constexpr Form kForms[] = {
      {0xC2, 0xDF, 2, {0x80, 0xBF}}, {0xE0, 0xE0, 3, {0xA0, 0xBF}}, {0xE1, 0xEC, 3, {0x80, 0xBF}},
      {0xED, 0xED, 3, {0x80, 0x9F}}, {0xEE, 0xEF, 3, {0x80, 0xBF}}, {0xF0, 0xF0, 4, {0x90, 0xBF}},
      {0xF1, 0xF3, 4, {0x80, 0xBF}}, {0xF4, 0xF4, 4, {0x80, 0x8F}},
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const Form* form = nullptr;
    for (const Form& candidate : kForms) {
      if (lead >= candidate.lead_low && lead <= candidate.lead_high) form = &candidate;
    }
    if (form == nullptr || text.size() - i < form->length) return false;
    for (std::size_t k = 1; k < form->length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      const Range allowed = k == 1 ? form->second : Range{0x80, 0xBF};
      if (byte < allowed.low || byte > allowed.high) return false;
    }
    i += form->length;
  }
  return true;
}

}  // namespace fuzz
