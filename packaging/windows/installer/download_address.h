#pragma once

#include <string_view>

namespace installer {

// Which addresses a download may come from. The product accepts HTTPS only;
// the test build also accepts plain HTTP to 127.0.0.1, where its stand-in
// server listens.
enum class AddressRule { https_only, https_or_loopback_http };

// Whether `url` is an absolute address the rule accepts. Checked for the
// configured address before the request and for the final address after
// any redirect.
bool download_address_allowed(std::wstring_view url, AddressRule rule);

}  // namespace installer
