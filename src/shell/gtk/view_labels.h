// Which shell window each web view belongs to, as the page bridge asks it.
// Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <string>

namespace shell::gtk {

class ViewLabels {
 public:
  void add(WebKitWebView* view, std::string label) { labels_[view] = std::move(label); }
  void remove(WebKitWebView* view) { labels_.erase(view); }

  // Empty for a view of no shell window, an engine pop-up for instance.
  std::string label_of(WebKitWebView* view) const {
    const auto found = labels_.find(view);
    return found != labels_.end() ? found->second : std::string();
  }

 private:
  std::map<WebKitWebView*, std::string> labels_;
};

}  // namespace shell::gtk
