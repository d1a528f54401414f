/*
 * Version text is taken apart from its end: the build part is cut off first, then the pre-release,
 * and what is left must be exactly three numbers. "1.0.0-rc.1+5" gives build "5", pre-release
 * "rc.1" and 1, 0, 0.
 */
#include "shell/base/version.h"

#include <charconv>

namespace shell {
namespace {

bool parse_number(std::string_view text, std::uint64_t& number) {
  // Leading zeros are not allowed in semantic versions, except for zero itself.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be consumed, so "12a" fails, and so does a number too large for 64 bits.
  return error == std::errc() && end == text.data() + text.size();
}

bool is_identifier_list(std::string_view text) {
  // Together with the check for two dots in a row, this rules out empty identifiers such as those
  // in "a..b" or "a.".
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  char previous = 0;
  for (const char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    c == '-' || c == '.';
    if (!ok || (c == '.' && previous == '.')) return false;
    previous = c;
  }
  return true;
}

}  // namespace

Result<Version> Version::parse(std::string_view text) {
  const Error error{"unexpected version text \"" + std::string(text) + "\""};
  Version version;
  // The plus goes first because a build part may itself hold dashes: "1.2.3+a-b" has build "a-b"
  // and no pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!is_identifier_list(version.build)) return error;
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!is_identifier_list(version.pre_release)) return error;
    text = text.substr(0, dash);
  }
  const auto first = text.find('.');
  const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos || !parse_number(text.substr(0, first), version.major) ||
      !parse_number(text.substr(first + 1, second - first - 1), version.minor) ||
      !parse_number(text.substr(second + 1), version.patch)) {
    return error;
  }
  return version;
}

}  // namespace shell
