// A backend for unit tests of the shell's core. Its loop is a queue run on the
// thread that calls run(); its windows tell what reaches them, one line each.
// A close goes as it does on both platforms: the request comes on a later turn
// of the loop, the observer is asked, and a close let through ends the window.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "shell/base/fatal.h"
#include "shell/runtime/backend.h"

namespace vanu::testing {

// Receives the lines the fake's windows tell, from any thread.
using BackendNotes = void (*)(const std::string& line);

class FakeBackend : public shell::Backend {
 public:
  // Longer than any test waits for its next task; a loop left idle this long
  // is a test that will never end.
  static constexpr std::chrono::seconds kIdleLimit{30};

  explicit FakeBackend(BackendNotes notes)
      : notes_(notes), main_thread_(std::this_thread::get_id()) {}

  shell::Result<std::unique_ptr<shell::NativeWindow>> create_window(
      const shell::WindowSpec& spec, const std::string& /*url*/,
      shell::WindowObserver& observer) override {
    return std::unique_ptr<shell::NativeWindow>(
        std::make_unique<Window>(spec.label, spec.title, observer, *this));
  }

  void post(std::function<void()> task) override {
    std::unique_lock lock(mutex_);
    if (quitting_) {
      lock.unlock();
      task = nullptr;  // never delivered, and destroyed outside the lock
      return;
    }
    tasks_.push_back(std::move(task));
    posted_.notify_one();
  }

  void show_dialog(const shell::MessageDialog& /*dialog*/, shell::DialogAnswer answer) override {
    post([answer = std::make_shared<shell::DialogAnswer>(std::move(answer))] {
      answer->give(true);
    });
  }

  void run() override {
    while (auto task = next()) task();
  }

  void quit() override {
    const std::lock_guard lock(mutex_);
    quitting_ = true;
  }

 private:
  class Window : public shell::NativeWindow {
   public:
    Window(std::string label, std::string title, shell::WindowObserver& observer,
           FakeBackend& backend)
        : label_(std::move(label)),
          title_(std::move(title)),
          observer_(observer),
          backend_(backend),
          ended_(std::make_shared<bool>(false)) {}
    ~Window() override { *ended_ = true; }

    std::string title() const override { return title_; }
    void navigate(const std::string& url) override { tell("navigate " + url); }
    void set_icon(const shell::Image& icon) override {
      tell("icon " + std::to_string(icon.width) + "x" + std::to_string(icon.height));
    }
    void close() override {
      tell("close");
      // A window that has ended by the time its request comes sees none.
      backend_.post([label = label_, &observer = observer_, ended = ended_] {
        if (*ended || observer.close_requested(label)) return;
        *ended = true;
        observer.destroyed(label);
      });
    }

   private:
    void tell(const std::string& what) const { backend_.tell(label_ + ": " + what); }

    const std::string label_;
    const std::string title_;
    shell::WindowObserver& observer_;
    FakeBackend& backend_;
    // Main thread only, like the window.
    const std::shared_ptr<bool> ended_;
  };

  // A window's methods are for the main thread only; a call from anywhere else
  // is told as such.
  void tell(const std::string& line) const {
    notes_(std::this_thread::get_id() == main_thread_ ? line : line + " (off the main thread)");
  }

  // The next task, or null once quit() has been called.
  std::function<void()> next() {
    std::unique_lock lock(mutex_);
    if (!posted_.wait_for(lock, kIdleLimit, [this] { return quitting_ || !tasks_.empty(); })) {
      shell::fatal("the fake backend's loop has had nothing to do for 30 s");
    }
    if (quitting_) return nullptr;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
  }

  const BackendNotes notes_;
  const std::thread::id main_thread_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
  bool quitting_ = false;
};

}  // namespace vanu::testing
