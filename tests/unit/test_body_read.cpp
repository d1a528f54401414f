// A request's body read under the bridge's cap through a backend's stream:
// what the reader makes of bodies around the cap, of streams that fail, and
// of streams that answer in short reads, at once or later.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/bridge/body_read.h"

namespace shell {
namespace {

std::vector<std::uint8_t> bytes_of(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

// A stream over `body` that gives at most `longest` bytes a read and is lost
// once `lost_at` bytes have been given. Later: each read answers only when
// the test runs the queue, as a main loop would.
struct FakeStream {
  std::vector<std::uint8_t> body;
  std::size_t longest = 1 << 20;
  std::optional<std::size_t> lost_at = {};
  bool later = false;

  std::size_t given = 0;
  std::size_t most_asked = 0;
  std::size_t reads = 0;
  std::deque<std::function<void()>> queue = {};

  ReadSome reader() {
    return [this](std::size_t most, std::function<void(const BodyChunk&)> got) {
      ++reads;
      most_asked = std::max(most_asked, most);
      auto answer = [this, most, got = std::move(got)] {
        if (lost_at && given >= *lost_at) return got({.bytes = {}, .lost = "the stream broke"});
        const std::size_t size = std::min({most, longest, body.size() - given});
        const std::span<const std::uint8_t> chunk(body.data() + given, size);
        given += size;
        got({.bytes = chunk, .lost = {}});
      };
      if (later) {
        queue.push_back(std::move(answer));
      } else {
        answer();
      }
    };
  }

  void run_queue() {
    while (!queue.empty()) {
      auto next = std::move(queue.front());
      queue.pop_front();
      next();
    }
  }
};

struct Outcome {
  int calls = 0;
  ReadBody read;
};

Outcome read_through(FakeStream& stream, std::size_t limit) {
  Outcome outcome;
  read_capped_body(stream.reader(), limit, [&outcome](ReadBody read) {
    ++outcome.calls;
    outcome.read = std::move(read);
  });
  stream.run_queue();
  return outcome;
}

TEST(BodyRead, BodiesAroundTheCap) {
  constexpr std::size_t kLimit = 1000;
  struct Case {
    const char* label;
    std::size_t size;
    std::size_t longest;
    ReadBody::Outcome expected;
  };
  const Case cases[] = {
      {"empty", 0, 1 << 20, ReadBody::Outcome::Read},
      {"under the cap, one read", 10, 1 << 20, ReadBody::Outcome::Read},
      {"exactly at the cap", kLimit, 1 << 20, ReadBody::Outcome::Read},
      {"at the cap, in short reads", kLimit, 3, ReadBody::Outcome::Read},
      {"one byte over the cap", kLimit + 1, 1 << 20, ReadBody::Outcome::TooLarge},
      {"one byte over, in short reads", kLimit + 1, 7, ReadBody::Outcome::TooLarge},
      {"far over the cap", 50 * kLimit, 1 << 20, ReadBody::Outcome::TooLarge},
  };
  for (const auto& c : cases) {
    for (const bool later : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (later ? ", answered later" : ", answered at once"));
      FakeStream stream{.body = bytes_of(c.size), .longest = c.longest, .later = later};
      const Outcome outcome = read_through(stream, kLimit);
      ASSERT_EQ(outcome.calls, 1);
      EXPECT_EQ(outcome.read.outcome, c.expected);
      if (c.expected == ReadBody::Outcome::Read) {
        EXPECT_EQ(outcome.read.bytes, stream.body);
      }
      // Never more than one byte beyond the cap is asked for, nor taken.
      EXPECT_LE(stream.most_asked, kLimit + 1);
      EXPECT_LE(stream.given, kLimit + 1);
    }
  }
}

TEST(BodyRead, AStreamLostOnTheWayFailsWithItsReason) {
  for (const std::size_t lost_at : {std::size_t{0}, std::size_t{5}, std::size_t{99}}) {
    for (const bool later : {false, true}) {
      SCOPED_TRACE(std::to_string(lost_at) + (later ? ", answered later" : ", answered at once"));
      FakeStream stream{.body = bytes_of(100), .longest = 5, .lost_at = lost_at, .later = later};
      const Outcome outcome = read_through(stream, 1000);
      ASSERT_EQ(outcome.calls, 1);
      EXPECT_EQ(outcome.read.outcome, ReadBody::Outcome::Failed);
      EXPECT_EQ(outcome.read.failure, "the stream broke");
    }
  }
}

// A byte a read, answered at once: read in a loop, the stack does not grow
// with the body, as it would if each answer asked for the next.
TEST(BodyRead, ABodyInManyShortReadsAnsweredAtOnce) {
  constexpr std::size_t kSize = 4 * 1024 * 1024;
  FakeStream stream{.body = bytes_of(kSize), .longest = 1};
  const Outcome outcome = read_through(stream, kSize);
  ASSERT_EQ(outcome.calls, 1);
  ASSERT_EQ(outcome.read.outcome, ReadBody::Outcome::Read);
  EXPECT_EQ(outcome.read.bytes, stream.body);
  EXPECT_EQ(stream.reads, kSize + 1);  // the last read finds the end
}

}  // namespace
}  // namespace shell
