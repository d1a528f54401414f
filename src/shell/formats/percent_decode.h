// Percent-decoding of URL components, as the URL Standard defines it.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// Bytes, not necessarily UTF-8. An escape that is not "%" and two hex digits
// stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace shell
