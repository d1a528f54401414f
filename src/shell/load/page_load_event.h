// A page load as the program hears of it: begun, then ended, under one address.
#pragma once

#include <functional>
#include <string>

namespace shell {

struct PageLoadEvent {
  enum class Stage { Started, Finished };
  Stage stage;
  std::string url;
};

// Runs on the main thread.
using PageLoadHandler = std::function<void(const PageLoadEvent& event)>;

}  // namespace shell
