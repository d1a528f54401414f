/*
 * Reduces suggested text to one plain file name and finds a free variant of it. safe_file_name
 * works in a fixed order: last path component, unwanted characters out, ends trimmed, length cut,
 * ends trimmed again, fallback if nothing is left. numbered_file_name builds the variants that
 * claim_free_name offers one by one to the caller's claim function, whose answer decides whether
 * the search goes on. No state is kept between calls.
 */
#include "shell/downloads/download_names.h"

#include "shell/formats/utf8.h"

namespace shell {
namespace {

constexpr std::string_view kFallbackName = "下载";
// Counted in UTF-8 bytes, not characters. A number added later comes on top: " (9999)" brings a
// full-length name to 207 bytes.
constexpr std::size_t kMaxNameBytes = 200;
// An extension longer than this is not kept whole when a name is shortened.
constexpr std::size_t kMaxKeptExtension = 16;
constexpr int kMaxNumbered = 9999;

// Control characters, and the marks that reorder text so that a name shows
// another extension than the one it has.
bool is_unwanted(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
         code == 0x200F || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

std::string_view last_component(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Also well-formed UTF-8: each ill-formed sequence becomes U+FFFD.
std::string without_unwanted(std::string_view text) {
  std::string kept;
  while (!text.empty()) {
    const Utf8Step step = decode_utf8_step(text);
    if (!step.well_formed) {
      kept += kReplacementCharacter;
    } else if (!is_unwanted(step.code)) {
      kept += text.substr(0, step.length);
    }
    // A step takes at least one byte even when ill-formed, so the loop ends on any input.
    text.remove_prefix(step.length);
  }
  return kept;
}

std::string_view trimmed(std::string_view name) {
  const std::size_t first = name.find_first_not_of(". \t");
  // A name of nothing but dots and blanks, such as "..", becomes empty here and ends as the
  // fallback name.
  if (first == std::string_view::npos) return {};
  const std::size_t last = name.find_last_not_of(". \t");
  return name.substr(first, last - first + 1);
}

// Cuts at a character boundary.
std::string_view prefix_bytes(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte dropped. While it is a continuation byte the cut would split a
  // character, so it moves back: "下载" limited to 4 bytes is cut at 3 and keeps "下".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string shortened(std::string_view name) {
  if (name.size() <= kMaxNameBytes) return std::string(name);
  const std::size_t dot = name.find_last_of('.');
  std::string_view extension;
  // The length compared includes the dot. A 300-byte name ending in ".pdf" keeps those 4 bytes and
  // has its stem cut to 196; with a longer ending the whole name is treated as stem.
  if (dot != std::string_view::npos && name.size() - dot <= kMaxKeptExtension) {
    extension = name.substr(dot);
  }
  const auto stem = prefix_bytes(name.substr(0, name.size() - extension.size()),
                                 kMaxNameBytes - extension.size());
  return std::string(stem) + std::string(extension);
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
  const std::string kept = without_unwanted(last_component(suggested));
  // Shortening may cut just after a dot or a blank, which is trimmed again.
  const std::string short_name = shortened(trimmed(kept));
  const std::string_view name = trimmed(short_name);
  return name.empty() ? std::string(kFallbackName) : std::string(name);
}

std::string without_windows_reserved(std::string name) {
  for (char& c : name) {
    // Replacing single bytes keeps UTF-8 intact, since ASCII values never occur inside a
    // multi-byte sequence.
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) c = '_';
  }
  return name;
}

std::string numbered_file_name(const std::string& name, int n) {
  if (n == 0) return name;
  const std::size_t dot = name.find_last_of('.');
  // The number goes before the last dot only, so "a.tar.gz" becomes "a.tar (1).gz". A name whose
  // only dot comes first has no extension: ".profile" becomes ".profile (1)".
  const std::size_t stem_end = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, stem_end) + " (" + std::to_string(n) + ")" + name.substr(stem_end);
}

std::optional<std::string> claim_free_name(
    const std::string& name, const std::function<NameClaim(const std::string&)>& claim) {
  for (int n = 0; n <= kMaxNumbered; ++n) {
    std::string candidate = numbered_file_name(name, n);
    switch (claim(candidate)) {
      case NameClaim::Claimed:
        return candidate;
      case NameClaim::Refused:
        return std::nullopt;
      case NameClaim::Taken:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace shell
