// Sorts the errors that the engine reports for a failed main-frame load.
#pragma once

#include <glib.h>

#include "shell/load/error_page.h"

namespace shell::gtk {

LoadFailureKind classify_load_error(const GError* error);

}  // namespace shell::gtk
