// Shell windows: one browser view each, built on the main thread, reached later
// through handles that any thread may use.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/base/result.h"
#include "shell/formats/image.h"
#include "shell/formats/url.h"
#include "shell/load/page_load_event.h"

namespace shell {

enum class NewWindowResponse { Allow, Deny };

// Callbacks run on the main thread. URLs are handed over already serialised.
using NavigationHandler = std::function<bool(const std::string& url)>;
using NewWindowHandler = std::function<NewWindowResponse(const std::string& url)>;

struct LogicalSize {
  int width = 0;
  int height = 0;
};

// Everything a window is built from. The window and its view share the label.
struct WindowSpec {
  std::string label;
  std::string asset_path;  // the packaged page the view opens on
  std::string title;
  LogicalSize inner_size;
  bool resizable = true;
  bool maximizable = true;
  bool decorations = true;
  bool fullscreen = false;
  std::vector<std::string> initialization_scripts;  // all frames, at document start
  NavigationHandler on_navigation;
  NewWindowHandler on_new_window;
  PageLoadHandler on_page_load;
};

// A handle to a shell window. Every call may come from any thread: the shell
// carries the change out on the main thread and returns once it is handed over.
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  virtual Result<void> navigate(const Url& url) = 0;
  virtual Result<void> set_icon(Image icon) = 0;
  // As if the user had clicked the close button: the close request event follows.
  virtual Result<void> close() = 0;
};

}  // namespace shell
