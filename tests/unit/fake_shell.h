// A shell that records what the program asks of it, for unit tests of the
// program's own pieces. Every method may be called from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/runtime/application_handle.h"

namespace vanu::testing {

// Navigations and icons are recorded only when the call succeeds, while close requests are counted
// even when refused. A refusal set by a test stays in force for later calls, as nothing here
// clears it.
class FakeWindow : public shell::Window {
 private:
  // Runs f under the mutex and returns its result by value, because plain auto drops references.
  // The getters therefore hand out copies that later calls cannot change. The mutex is not
  // recursive, so f must not call another locking method.
  template <class F>
  auto locked(F f) const {
    std::lock_guard lock(mutex_);
    return f();
  }

 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}

  const std::string& label() const override { return label_; }

  shell::Result<void> navigate(const shell::Url& url) override {
    std::lock_guard lock(mutex_);
    if (navigate_error_) return *navigate_error_;
    navigations_.push_back(url.str());
    return {};
  }
  shell::Result<void> set_icon(shell::Image icon) override {
    std::lock_guard lock(mutex_);
    if (set_icon_error_) return *set_icon_error_;
    // Reached only when no refusal is set; an icon that fails the check is not recorded.
    if (auto checked = shell::check_icon(icon); !checked) return checked;
    icons_.push_back(std::move(icon));
    return {};
  }
  shell::Result<void> close() override {
    std::lock_guard lock(mutex_);
    // Counted before the refusal is looked at, so a test can see that a refused close was asked
    // for.
    ++close_requests_;
    if (close_error_) return *close_error_;
    return {};
  }

  void refuse_navigate(std::string error) {
    locked([&] { navigate_error_ = shell::Error{error}; });
  }
  void refuse_set_icon(std::string error) {
    locked([&] { set_icon_error_ = shell::Error{error}; });
  }
  void refuse_close(std::string error) {
    locked([&] { close_error_ = shell::Error{error}; });
  }

  std::vector<std::string> navigations() const {
    return locked([&] { return navigations_; });
  }
  std::vector<shell::Image> icons() const {
    return locked([&] { return icons_; });
  }
  int close_requests() const {
    return locked([&] { return close_requests_; });
  }

 private:
  std::string label_;
  mutable std::mutex mutex_;
  std::optional<shell::Error> navigate_error_;
  std::optional<shell::Error> set_icon_error_;
  std::optional<shell::Error> close_error_;
  std::vector<std::string> navigations_;
  std::vector<shell::Image> icons_;
  int close_requests_ = 0;
};

// Dialogs wait until the test answers them, like a user would.
class FakeDialogs : public shell::MessageDialogs {
 public:
  bool show_and_wait(const shell::MessageDialog& dialog) override {
    std::unique_lock lock(mutex_);
    shown_.push_back(dialog);
    // Wakes wait_for_shown. Both kinds of waiter share one condition variable, so notify_one could
    // wake the wrong one and leave the other asleep.
    changed_.notify_all();
    changed_.wait(lock, [this] { return !answers_.empty(); });
    // Answers are used first in, first out, and are not tied to a particular dialog. One queued
    // before the dialog appears is taken without waiting.
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  // Blocks until `count` dialogs have been put up in all.
  std::vector<shell::MessageDialog> wait_for_shown(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The count includes dialogs already answered: after one has come and gone, the next is
    // awaited with 2, not 1.
    changed_.wait(lock, [&] { return shown_.size() >= count; });
    return shown_;
  }

  void answer(bool ok) {
    std::lock_guard lock(mutex_);
    answers_.push_back(ok);
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<shell::MessageDialog> shown_;
  std::deque<bool> answers_;
};

class FakeApp : public shell::AppHandle {
 public:
  std::shared_ptr<shell::Window> get_window(std::string_view label) const override {
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(std::string(label));
    return found == windows_.end() ? nullptr : found->second;
  }

  shell::Result<std::shared_ptr<shell::Window>> build_window(shell::WindowSpec spec) override {
    std::lock_guard lock(mutex_);
    if (build_error) return *build_error;
    if (windows_.contains(spec.label)) return shell::Error{"a window labelled vanu exists"};
    auto window = std::make_shared<FakeWindow>(spec.label);
    windows_[spec.label] = window;
    // The spec is moved from last, because its label is still needed for the window and the map
    // key.
    built.push_back(std::move(spec));
    return std::shared_ptr<shell::Window>(window);
  }

  shell::MessageDialogs& dialogs() override { return dialogs_; }

  // Skips build_error and leaves no entry in built. A window already under this label is replaced
  // in the map. The concrete type is returned so that a test can read the records.
  std::shared_ptr<FakeWindow> add_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto window = std::make_shared<FakeWindow>(label);
    windows_[label] = window;
    return window;
  }
  FakeDialogs& fake_dialogs() { return dialogs_; }

  // Tests touch this and built directly, without the mutex, so they must do so only while no other
  // thread is in build_window.
  std::optional<shell::Error> build_error;
  std::vector<shell::WindowSpec> built;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
  FakeDialogs dialogs_;
};

}  // namespace vanu::testing
