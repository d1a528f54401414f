// The question about a hung page, in the system's task dialog, which can
// label its buttons as the question does (common controls 6, which the
// program's manifest asks for). It runs on a thread of its own, never in the
// loop: a modal loop inside one of the engine's handlers is the reentrancy
// that WebView2 does not support.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>

#include "shell/load/hung_page.h"

namespace shell::webview2 {

class HungPageDialog {
 public:
  // Puts `question` up; the user's answer comes to `reply_to` as `message`,
  // its wparam TRUE for reload. Nothing if no thread could be had.
  static std::shared_ptr<HungPageDialog> show(const HungPageQuestion& question, HWND reply_to,
                                              UINT message);
  HungPageDialog(HWND reply_to, UINT message) : reply_to_(reply_to), message_(message) {}

  // Any thread: the question goes, unanswered; nothing comes back.
  void take_down();

 private:
  static HRESULT CALLBACK callback(HWND hwnd, UINT notification, WPARAM, LPARAM, LONG_PTR data);
  void run(const HungPageQuestion& question);

  const HWND reply_to_;
  const UINT message_;
  std::mutex mutex_;
  HWND dialog_ = nullptr;
  bool taken_down_ = false;
};

}  // namespace shell::webview2
