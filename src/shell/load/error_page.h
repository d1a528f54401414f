// The shell's own page for a view that could not show what it was sent to:
// what went wrong, and whether and when the view tries again.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "shell/assets/packaged_assets.h"

namespace shell {

enum class LoadFailureKind {
  Cancelled,      // replaced by another navigation, refused by policy, turned into a download
  Unreachable,    // no network, unknown host, connection refused, reset or timed out
  Aborted,        // the connection cut: a host that went away, or a download's navigation
  Insecure,       // the TLS connection or the site's certificate failed
  Failed,         // any other load error of the engine
  RendererEnded,  // the page's renderer (the engine's web process) died under it
};

// Why the engine's web process ended, as the error page tells it.
enum class RendererEndReason { Crashed, OutOfMemory, Terminated };
const char* renderer_end_text(RendererEndReason reason);

// A failed load as a backend sorts its engine's report (each backend's
// load_failure()): the kind, and the engine's own words for the curious.
struct LoadFailure {
  LoadFailureKind kind = LoadFailureKind::Failed;
  std::string detail;
};

struct ErrorPage {
  LoadFailureKind kind = LoadFailureKind::Failed;
  std::string url;     // the address the page tries again
  std::string detail;  // the engine's own description, for the curious
  // When the view tries again by itself; never for an insecure site, whose
  // certificate will not get better by waiting.
  std::optional<std::chrono::milliseconds> retry_in;
};

// The error page `page_template` filled in for `page`: its marker
// __VANU_FAILURE__ becomes a script object literal that no address or engine
// text can break out of.
std::string error_page_html(std::string_view page_template, const ErrorPage& page);

// The error page's template among the packaged files, if the program has one.
std::optional<std::string> packaged_error_page(const AssetTable& assets);

}  // namespace shell
