// Window icons as GTK takes them.
#pragma once

#include <gtk/gtk.h>

#include "shell/formats/image.h"

namespace shell::gtk {

// Both take a copy of the pixels, at the sizes window managers show. `icon`
// must have passed check_icon.
void set_window_icon(GtkWindow* window, const Image& icon);
// The icon of every window built without one of its own.
void set_default_window_icon(const Image& icon);

}  // namespace shell::gtk
