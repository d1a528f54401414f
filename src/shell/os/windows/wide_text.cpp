/*
 * Converts between UTF-8 and UTF-16 with the Win32 calls, in two passes each way: the first
 * measures the output, the second fills a string of exactly that size. Malformed or overlong input
 * gives nullopt, and empty input is answered before any system call.
 */
#include "shell/os/windows/wide_text.h"

#include <windows.h>

#include <limits>

namespace shell::windows {
namespace {

// The conversion calls count in int; longer texts are refused as a whole.
bool fits_in_int(std::size_t length) {
  return length <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

}  // namespace

std::optional<std::wstring> to_wide(std::string_view utf8) {
  // The system treats an empty input as an error; it is a valid text.
  if (utf8.empty()) return std::wstring();
  if (!fits_in_int(utf8.size())) return std::nullopt;
  const int length = static_cast<int>(utf8.size());
  // With a null buffer of size 0 the call only counts: the two bytes C3 A9 need 1 unit. Passing
  // the length explicitly keeps a terminator out of the count.
  const int needed =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(),
                          needed) != needed) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> to_utf8(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  if (!fits_in_int(utf16.size())) return std::nullopt;
  const int length = static_cast<int>(utf16.size());
  // For CP_UTF8 the last two arguments, the default character and its flag, have to be null or the
  // call fails.
  const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), length,
                                         nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), length, utf8.data(), needed,
                          nullptr, nullptr) != needed) {
    return std::nullopt;
  }
  return utf8;
}

}  // namespace shell::windows
