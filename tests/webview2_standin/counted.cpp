/*
 * Keeps two tallies for each kind of object, raised together on creation; only the live one falls
 * on destruction. A live count above zero at the end means something was not released.
 */
#include "counted.h"

namespace standin {
namespace {

constexpr int kKinds = static_cast<int>(Kind::Count);
// Trivially destructible: still readable when the DLL is unloaded.
std::atomic<int> live[kKinds];
// Never lowered, so it still shows objects that have come and gone.
std::atomic<int> created[kKinds];

}  // namespace

// The names must follow the order of `Kind`. A name too many does not compile, but one too few
// leaves a null pointer at the end.
const char* kind_name(Kind kind) {
  static constexpr const char* kNames[kKinds] = {
      "Environment",
      "Controller",
      "View",
      "Settings",
      "NavigationStartingEventArgs",
      "ContentLoadingEventArgs",
      "NavigationCompletedEventArgs",
      "NewWindowRequestedEventArgs",
      "ProcessFailedEventArgs",
      "WebResourceRequestedEventArgs",
      "WebResourceRequest",
      "WebResourceResponse",
      "HttpRequestHeaders",
      "HttpResponseHeaders",
      "Deferral",
      "DownloadStartingEventArgs",
      "DownloadOperation",
      "FrameInfo",
      "BrowserProcessExitedEventArgs",
      "WindowFeatures",
      "SourceChangedEventArgs",
      "DOMContentLoadedEventArgs",
      "ProcessInfo",
      "PermissionRequestedEventArgs",
  };
  return kNames[static_cast<int>(kind)];
}

void count_created(Kind kind) {
  ++live[static_cast<int>(kind)];
  ++created[static_cast<int>(kind)];
}

void count_destroyed(Kind kind) {
  --live[static_cast<int>(kind)];
}

int live_count(Kind kind) {
  return live[static_cast<int>(kind)];
}

int created_count(Kind kind) {
  return created[static_cast<int>(kind)];
}

}  // namespace standin
