#include "shell/webview2/message_dialog.h"

#include <windows.h>

#include "shell/os/windows/wide_text.h"

namespace shell::webview2 {
namespace {

UINT icon_of(MessageDialog::Kind kind) {
  switch (kind) {
    case MessageDialog::Kind::Warning:
      return MB_ICONWARNING;
    case MessageDialog::Kind::Error:
      return MB_ICONERROR;
    case MessageDialog::Kind::Info:
      break;
  }
  return MB_ICONINFORMATION;
}

}  // namespace

bool show_message_box(const MessageDialog& dialog) {
  // Text that is not UTF-8 is shown as far as it converts, never not at all.
  const std::wstring text = windows::to_wide(dialog.message).value_or(L"?");
  const std::wstring title = windows::to_wide(dialog.title).value_or(L"?");
  const UINT buttons = dialog.buttons == MessageDialog::Buttons::OkCancel ? MB_OKCANCEL : MB_OK;
  // No owner: the window stays usable while the box is up, and a box from a
  // worker comes to the front on its own.
  return MessageBoxW(nullptr, text.c_str(), title.c_str(),
                     buttons | icon_of(dialog.kind) | MB_SETFOREGROUND) == IDOK;
}

}  // namespace shell::webview2
