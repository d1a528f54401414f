/*
 * Takes a D-Bus address apart, at each ';' into entries and at each ',' into pairs, to find the
 * socket files it names. Listing the files and judging the bus gone share this path; the caller's
 * `exists` does the looking.
 */
#include "shell/start_checks/bus_address.h"

#include "shell/formats/percent_decode.h"

namespace shell {
namespace {

constexpr std::string_view kUnixPath = "path=";

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    // At the last part `end` is npos, and substr cuts the oversized count to what is left.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The socket file of one entry ("unix:path=/run/user/1000/bus,guid=…"), or
// empty when the entry names none.
std::string socket_path(std::string_view entry) {
  constexpr std::string_view kUnix = "unix:";
  if (entry.substr(0, kUnix.size()) != kUnix) return {};
  for (const std::string_view pair : split(entry.substr(kUnix.size()), ',')) {
    if (pair.substr(0, kUnixPath.size()) == kUnixPath) {
      return percent_decode(pair.substr(kUnixPath.size()));
    }
  }
  return {};
}

}  // namespace

std::vector<std::string> bus_socket_paths(std::string_view address) {
  std::vector<std::string> paths;
  for (const std::string_view entry : split(address, ';')) {
    if (std::string path = socket_path(entry); !path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

bool bus_is_gone(std::string_view address, const std::function<bool(const std::string&)>& exists) {
  bool any = false;
  for (const std::string_view entry : split(address, ';')) {
    // The empty entry after a trailing ';' would otherwise count as one of another kind and make
    // the answer false.
    if (entry.empty()) continue;
    const std::string path = socket_path(entry);
    if (path.empty() || exists(path)) return false;
    any = true;
  }
  return any;
}

}  // namespace shell
