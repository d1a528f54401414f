// The packaged assets as the private local origin vanu://localhost/.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/assets/packaged_assets.h"

namespace shell::gtk {

// Answers every request of the scheme in `context` from `table`, which must
// outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& table);

}  // namespace shell::gtk
