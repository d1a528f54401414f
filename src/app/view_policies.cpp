#include "app/view_policies.h"

#include "app/debug_log.h"

namespace vanu {

bool on_navigation(const std::string& url) {
  DebugLog("[nav] " + url);
  return true;
}

shell::NewWindowResponse on_new_window(const std::string& url) {
  // Byte for byte and case-sensitive; the engine has already lower-cased the scheme.
  const bool allow = url.starts_with("https://");
  DebugLog("[new_window] url=" + url + " allow=" + (allow ? "true" : "false"));
  return allow ? shell::NewWindowResponse::Allow : shell::NewWindowResponse::Deny;
}

void on_page_load(const shell::PageLoadEvent& event) {
  const char* stage = event.stage == shell::PageLoadEvent::Stage::Started ? "started" : "finished";
  DebugLog(std::string("[page:") + stage + "] " + event.url);
}

}  // namespace vanu
