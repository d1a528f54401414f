/*
 * Registers a window class and creates an invisible window of it under HWND_MESSAGE, or returns an
 * error with the Windows code.
 */
#include "shell/webview2/message_window.h"

#include <string>

namespace shell::webview2 {

Result<HWND> create_message_window(const wchar_t* class_name, WNDPROC procedure, const char* what) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = class_name;
  // A second window of the same class finds it registered already, which is no failure; the
  // procedure given the first time stays in force.
  const bool registered =
      RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  const HWND hwnd = registered ? CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                 nullptr, GetModuleHandleW(nullptr), nullptr)
                               : nullptr;
  if (hwnd == nullptr) {
    return Error{std::string("creating ") + what + " failed with Windows error " +
                 std::to_string(GetLastError())};
  }
  return hwnd;
}

}  // namespace shell::webview2
