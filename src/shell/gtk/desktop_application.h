// The program as the desktop knows it on the session bus: one instance per
// user, under the program's identifier, as desktop applications are. A later
// start hands itself over to the running instance, which brings its window to
// the front.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "shell/base/result.h"
#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

class DesktopApplication {
 public:
  // Main thread, with GTK initialised. Takes the identifier's name on the
  // session bus, or finds the instance that holds it. Without a session bus
  // the program is on its own, and registration still succeeds.
  static Result<DesktopApplication> register_on_session_bus(const std::string& identifier);

  // Another instance holds the name: this start is for it to answer.
  bool is_remote() const;
  // False when no session bus could be reached: nothing on the desktop then
  // keeps a second instance away.
  bool on_session_bus() const;

  // From a remote instance: asks the running instance to bring its window to
  // the front, and returns once the request has left for the bus.
  void hand_over() const;

  // From the running instance: `window` is one that a later start brings to
  // the front, the one that had the focus last.
  void add_window(GtkWidget* window) const;

 private:
  explicit DesktopApplication(GObjectPtr<GtkApplication> application);

  GObjectPtr<GtkApplication> application_;
};

}  // namespace shell::gtk
