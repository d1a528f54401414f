// The signal handlers an object has connected, disconnected when it goes, so
// that no handler runs with a pointer to an object that is already gone.
#pragma once

#include <glib-object.h>

#include <vector>

namespace shell::gtk {

class SignalConnections {
 public:
  SignalConnections() = default;
  SignalConnections(const SignalConnections&) = delete;
  SignalConnections& operator=(const SignalConnections&) = delete;
  ~SignalConnections();

  // `instance` must outlive this object.
  void connect(gpointer instance, const char* signal, GCallback handler, gpointer data);

 private:
  struct Connection {
    gpointer instance;
    gulong id;
  };
  std::vector<Connection> connections_;
};

}  // namespace shell::gtk
