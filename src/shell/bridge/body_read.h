// A request's body read through a backend's stream, a bounded chunk at a
// time, until it ends or grows beyond the bridge's cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "shell/bridge/bridge_request.h"

namespace shell {

// What one read of the stream gave: some bytes, none at the body's end, or
// the reason the stream was lost.
struct BodyChunk {
  std::span<const std::uint8_t> bytes;
  std::optional<std::string> lost;
};

// Reads at most `most` bytes of the stream and hands what it got to `got`,
// once, at once or later on the main thread.
using ReadSome = std::function<void(std::size_t most, std::function<void(const BodyChunk&)> got)>;

// Reads the whole body through `read_some`, never asking for more than one
// byte beyond `limit`, and calls `done` once with the body, TooLarge or Failed.
// Reads that answer at once are looped, not nested, so a body in many short
// reads does not deepen the stack.
void read_capped_body(ReadSome read_some, std::size_t limit, std::function<void(ReadBody)> done);

}  // namespace shell
