// The failure of a main-frame load as the engine reports it, in the core's
// terms: its kind, and the engine's own message.
#pragma once

#include <glib.h>

#include "shell/load/error_page.h"

namespace shell::gtk {

LoadFailure load_failure(const GError* error);

}  // namespace shell::gtk
