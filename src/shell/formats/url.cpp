/*
 * Parses URLs with the ada library and keeps only the parts the shell uses, as strings of their
 * own. has_scheme takes no part in accepting a URL; it only chooses the error message once ada has
 * refused the text.
 */
#include "shell/formats/url.h"

#include <ada.h>

namespace shell {
namespace {

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_scheme_character(char c) {
  return is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// A scheme is a letter followed by letters, digits, "+", "-" or "." up to a
// colon; text without one can only be a relative reference.
bool has_scheme(std::string_view text) {
  const auto start = text.find_first_not_of(" \t\n\r\f");
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  if (!is_ascii_alpha(text.front())) return false;
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  // Any other character before the colon rules a scheme out: in "a/b:c" the slash does, so that
  // text is reported as relative.
  for (const char c : text.substr(0, colon)) {
    if (!is_scheme_character(c)) return false;
  }
  return true;
}

}  // namespace

Result<Url> Url::parse(std::string_view text) {
  const auto parsed = ada::parse<ada::url_aggregator>(text);
  if (!parsed) {
    if (!has_scheme(text)) {
      return Error{"relative URL without a base: ‘" + std::string(text) + "’"};
    }
    return Error{"‘" + std::string(text) + "’ is not a valid URL"};
  }
  // Copies are made because the parsed object ends with this call. The hostname comes without the
  // port.
  return Url(std::string(parsed->get_href()), std::string(parsed->get_hostname()));
}

std::optional<std::string> url_path(std::string_view text) {
  const auto parsed = ada::parse<ada::url_aggregator>(text);
  if (!parsed) return std::nullopt;
  return std::string(parsed->get_pathname());
}

}  // namespace shell
