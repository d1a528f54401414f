// What every backend's endpoint of the page bridge shares: how a request's
// address names its command, how big a body may be, and the headers of the
// answers that only the packaged pages may read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

// Bodies beyond this are refused unread.
inline constexpr std::size_t kMaxBridgeBody = 16 * 1024 * 1024;

struct BridgeTarget {
  std::string command;    // the path without its "/", percent-decoded
  bool raw_body = false;  // "?body=raw": the page sent bytes instead of JSON arguments
};

// From vanu-ipc://localhost/<command>[?body=raw]; empty for an address that
// does not parse.
std::optional<BridgeTarget> parse_bridge_target(std::string_view url);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The headers of an answer with `status`: readable by exactly the packaged
// pages' origin, never cached; 204 is the answer to a preflight.
HttpHeaders bridge_answer_headers(int status);

// The status of the answer to a preflight (OPTIONS) request: the bridge
// script's text/plain POST needs none, but should the engine send one anyway,
// it may go ahead for the packaged pages' origin only.
int preflight_status(const std::optional<std::string>& origin);

}  // namespace shell
