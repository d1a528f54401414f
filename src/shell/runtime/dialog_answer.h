// The answer to one message dialog, given once: true for OK. Whoever holds it
// last without an answer given, because the dialog went away unanswered or
// was never shown, answers false.
#pragma once

#include <functional>
#include <utility>

namespace shell {

class DialogAnswer {
 public:
  using Answered = std::function<void(bool ok)>;

  explicit DialogAnswer(Answered answered) : answered_(std::move(answered)) {}
  DialogAnswer(DialogAnswer&& other) noexcept : answered_(std::exchange(other.answered_, {})) {}
  DialogAnswer& operator=(DialogAnswer&&) = delete;
  DialogAnswer(const DialogAnswer&) = delete;
  DialogAnswer& operator=(const DialogAnswer&) = delete;
  ~DialogAnswer() { give(false); }

  void give(bool ok) {
    if (auto answered = std::exchange(answered_, {})) answered(ok);
  }

 private:
  Answered answered_;
};

}  // namespace shell
