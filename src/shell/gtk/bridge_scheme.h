// The page bridge's endpoint vanu-ipc://localhost/<command>: every request is
// described from what the engine reports about it, never from what the page
// claims, and handed to the bridge's access check on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <memory>
#include <string>

#include "shell/bridge.h"

namespace shell::gtk {

// Bodies beyond this are refused unread.
inline constexpr std::size_t kMaxBridgeBody = 16 * 1024 * 1024;

// What the endpoint needs of the shell. Main thread.
class BridgeHost {
 public:
  virtual ~BridgeHost() = default;
  // The label of the shell window that `view` belongs to; empty for any other
  // view, an engine pop-up for instance.
  virtual std::string window_label(WebKitWebView* view) const = 0;
  // Decides and routes one call, answering it through `responder` once.
  virtual void dispatch_bridge(BridgeRequest request,
                               std::shared_ptr<InvokeResponder> responder) = 0;
};

// Answers every request of the bridge scheme in `context`; `host` must outlive
// the context.
void register_bridge_scheme(WebKitWebContext* context, BridgeHost& host);

}  // namespace shell::gtk
