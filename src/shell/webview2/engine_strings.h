// Strings that the engine hands over: UTF-16 in memory the receiver frees
// with CoTaskMemFree.
#pragma once

#include <objbase.h>

#include <string>

#include "shell/os/windows/wide_text.h"

namespace shell::webview2 {

// Frees `text` and returns it as UTF-8; empty for null or invalid text.
inline std::string take_engine_string(LPWSTR text) {
  if (text == nullptr) return {};
  std::string utf8 = windows::to_utf8(text).value_or(std::string());
  CoTaskMemFree(text);
  return utf8;
}

}  // namespace shell::webview2
