#pragma once

#include <string>
#include <string_view>

#include "download_address.h"

namespace installer {

enum class DownloadResult { fetched, address_refused, connection_failed, http_error, too_large };

struct Download {
  DownloadResult result = DownloadResult::connection_failed;
  // The server's status, once one answered.
  unsigned long status = 0;
  std::string body;
};

// Fetches `url` into memory with WinHTTP. Redirects are followed, a few at
// most, and only to addresses that pass `rule` too; an address that does not
// is never asked. Anything but status 200 at the end is an HTTP error.
Download download(std::wstring_view url, AddressRule rule);

}  // namespace installer
