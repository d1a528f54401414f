// Absolute URLs as the program parses its start page and the WebView2
// backend its asset requests. A parsed URL serialises to text that parses
// again to the same URL and host; the path agrees with the parse.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "property.h"
#include "shell/formats/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto url = shell::Url::parse(text);
  const auto path = shell::url_path(text);
  fuzz::require(static_cast<bool>(url) == path.has_value(), "the path exists exactly for a URL");
  if (!url) {
    fuzz::require(!url.error().message.empty(), "a refusal says why");
    return 0;
  }
  const auto again = shell::Url::parse(url.value().str());
  fuzz::require(static_cast<bool>(again), "a serialised URL parses");
  fuzz::require(again.value().str() == url.value().str(), "serialising is idempotent");
  fuzz::require(again.value().host() == url.value().host(), "the host survives serialising");
  fuzz::require(shell::url_path(url.value().str()) == path, "the path survives serialising");
  return 0;
}
