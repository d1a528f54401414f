/*
 * Gathers a stream's chunks into one buffer until an empty chunk ends it, a loss is reported or
 * the limit would be passed. pump() asks and take() stores: a chunk that arrives during the ask
 * sets a flag for pump()'s loop, while a later one calls pump() again. The callback handed to the
 * stream shares ownership of the object, which keeps it alive between reads.
 */
#include "shell/bridge/body_read.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace shell {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

class CappedRead : public std::enable_shared_from_this<CappedRead> {
 public:
  CappedRead(ReadSome read_some, std::size_t limit, std::function<void(ReadBody)> done)
      : read_some_(std::move(read_some)), limit_(limit), done_(std::move(done)) {}

  // Asks for the next chunk until one is pending or the body is complete.
  void pump() {
    const auto self = shared_from_this();
    do {
      answered_at_once_ = false;
      asking_ = true;
      // The extra byte tells a full body from an oversized one: with a limit of 10 and 10 bytes
      // held, this asks for 1, and only an empty chunk then means success.
      read_some_(std::min(kReadChunk, limit_ + 1 - body_.size()),
                 [self](const BodyChunk& chunk) { self->take(chunk); });
      asking_ = false;
    } while (answered_at_once_ && done_);
  }

 private:
  void take(const BodyChunk& chunk) {
    if (!done_) return;
    if (chunk.lost) return finish(ReadBody::failed(*chunk.lost));
    if (chunk.bytes.empty()) return finish(ReadBody::read(std::move(body_)));
    if (body_.size() + chunk.bytes.size() > limit_) return finish(ReadBody::too_large());
    body_.insert(body_.end(), chunk.bytes.begin(), chunk.bytes.end());
    if (asking_) {
      answered_at_once_ = true;  // the loop in pump() asks again
    } else {
      pump();
    }
  }

  void finish(ReadBody read) {
    // Emptied before the call, so that a late chunk is dropped in take() and the loop in pump()
    // stops.
    auto done = std::move(done_);
    done_ = nullptr;
    done(std::move(read));
  }

  ReadSome read_some_;
  const std::size_t limit_;
  std::function<void(ReadBody)> done_;  // empty once called
  std::vector<std::uint8_t> body_;
  bool asking_ = false;
  bool answered_at_once_ = false;
};

}  // namespace

void read_capped_body(ReadSome read_some, std::size_t limit, std::function<void(ReadBody)> done) {
  std::make_shared<CappedRead>(std::move(read_some), limit, std::move(done))->pump();
}

}  // namespace shell
