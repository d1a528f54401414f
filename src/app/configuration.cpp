/*
 * Assembles the fixed values the shell starts from, each function building on the one before:
 * identity and access grant go into the configuration, which joins the assets, icon and log
 * function in the context. Nothing is read at run time.
 */
#include "app/configuration.h"

#include <string>

#include "app/debug_log.h"
#include "app/embedded.h"
#include "shell/base/fatal.h"

namespace vanu {
namespace {

// The built-in constants parse; one that did not is a broken build.
template <class T>
T parsed_constant(shell::Result<T> result) {
  // `value()` below is reached only with a parsed result, since a failure ends the process here.
  if (!result)
    shell::fatal("failed to parse vanu configuration constant: " + result.error().message);
  return std::move(result).value();
}

shell::Identity identity() {
  return {
      .product_name = "瓦努",
      .version = parsed_constant(shell::Version::parse("0.1.0")),
      .identifier = "com.vanu.app",
  };
}

}  // namespace

// The window name must equal `kMainWindowLabel` in setup.h; it is spelled out separately, so
// change both together.
shell::AccessGrant PageAccessGrant() {
  return {
      .windows = {"vanu"},
      .local_pages = true,
      .operation_sets = {shell::OperationSet::CoreDefault, shell::OperationSet::DialogDefault},
  };
}

shell::Config AppConfiguration() {
  return {
      .identity = identity(),
      .grant = PageAccessGrant(),
      // BEACON_URL's origin in the page script.
      .log_service_origin = "http://127.0.0.1:8769",
  };
}

shell::Context make_context() {
  const auto icon = embedded::default_icon_rgba();
  return {
      .config = AppConfiguration(),
      .assets = embedded::packaged_assets(),
      .default_window_icon = {.rgba = {icon.rgba.begin(), icon.rgba.end()},
                              .width = icon.width,
                              .height = icon.height},
      .debug_log = DebugLog,
  };
}

}  // namespace vanu
