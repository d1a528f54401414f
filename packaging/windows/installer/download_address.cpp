#include "download_address.h"

#include <windows.h>
#include <winhttp.h>

#include <string>

namespace installer {

bool download_address_allowed(std::wstring_view url, AddressRule rule) {
  // The system's own parser, the one the request is made with: what it takes
  // for the host is where the request goes.
  const std::wstring text(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  if (text.empty() || !WinHttpCrackUrl(text.c_str(), 0, 0, &parts)) return false;
  const std::wstring_view host(parts.lpszHostName, parts.dwHostNameLength);
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) return !host.empty();
  return rule == AddressRule::https_or_loopback_http && parts.nScheme == INTERNET_SCHEME_HTTP &&
         host == L"127.0.0.1";
}

}  // namespace installer
