// Window icons as Win32 takes them: HICONs built from the program's RGBA images.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "shell/formats/image.h"

namespace shell::webview2 {

struct IconDestroyer {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconPtr = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

// The two icons a window carries (WM_SETICON's ICON_BIG and ICON_SMALL).
enum class WindowIconKind { Big, Small };

// The size the system draws that kind of window icon at, on a monitor of `dpi`.
SIZE window_icon_size(WindowIconKind kind, UINT dpi);

// An icon of exactly `size` pixels showing `image` scaled to fit, its
// proportions kept and centred, the margins transparent. `image` must have
// passed check_icon. Null when the system refuses to make the icon.
IconPtr make_icon(const Image& image, SIZE size);

}  // namespace shell::webview2
