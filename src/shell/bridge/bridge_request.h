// One request to the page bridge's scheme in the words both engines share:
// what a backend reports about it, how the body is read, and where the answer
// goes. The endpoint decides everything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

// Bodies beyond this are refused unread.
inline constexpr std::size_t kMaxBridgeBody = 16 * 1024 * 1024;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// What reading a request's body came to. Missing: the engine handed over no
// body at all, which for a call that always sends one is the engine's fault.
struct ReadBody {
  enum class Outcome { Read, Missing, TooLarge, Failed };
  Outcome outcome = Outcome::Read;
  std::vector<std::uint8_t> bytes;  // when Read
  std::string failure;              // when Failed: why the engine could not give it

  static ReadBody read(std::vector<std::uint8_t> bytes) {
    return {.outcome = Outcome::Read, .bytes = std::move(bytes), .failure = {}};
  }
  static ReadBody missing() { return {.outcome = Outcome::Missing, .bytes = {}, .failure = {}}; }
  static ReadBody too_large() { return {.outcome = Outcome::TooLarge, .bytes = {}, .failure = {}}; }
  static ReadBody failed(std::string why) {
    return {.outcome = Outcome::Failed, .bytes = {}, .failure = std::move(why)};
  }
};

// Reads the whole body, stopping with TooLarge once it holds more than `limit`
// bytes, and calls `done` once on the main thread, at once or later.
using BodyReader = std::function<void(std::size_t limit, std::function<void(ReadBody read)> done)>;

// Takes the one answer to a request; main thread.
using BridgeSink =
    std::function<void(int status, const HttpHeaders& headers, std::string_view body)>;

// What a request is for, as far as the engine tells.
enum class RequestContext {
  Document,     // a navigation's page: top document, frame or window (a form's POST too)
  ScriptFetch,  // a page script's fetch or XMLHttpRequest
  Other,        // any other subresource: an image, a script, a style sheet ...
  Unknown,      // the engine does not say
};

// What the engine reports about a request, never what the page claims.
struct BridgeRequest {
  std::string method;
  std::optional<std::string> origin;  // the engine's Origin header, absent when it sent none
  std::optional<std::string> key;     // the bridge key header (bridge_key.h), as it came
  std::string url;
  std::string window_label;  // the shell window whose view sent it; empty otherwise
  BodyReader read_body;      // called only for a call that may go ahead
  RequestContext context = RequestContext::Unknown;
  // The engine refuses a script's request whose origin the bridge's
  // registration does not allow before reporting it, though the Origin
  // header may be added only later.
  bool engine_checks_script_origins = false;
};

}  // namespace shell
