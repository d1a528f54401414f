/*
 * Records the instance and id of each handler it connects, and on destruction disconnects those
 * still connected.
 */
#include "shell/gtk/signal_connections.h"

namespace shell::gtk {

SignalConnections::~SignalConnections() {
  // A destroyed widget has dropped its handlers already.
  for (const Connection& connection : connections_) {
    // GLib warns when asked to disconnect an id it no longer has.
    if (g_signal_handler_is_connected(connection.instance, connection.id)) {
      g_signal_handler_disconnect(connection.instance, connection.id);
    }
  }
}

void SignalConnections::connect(gpointer instance, const char* signal, GCallback handler,
                                gpointer data) {
  connections_.push_back({instance, g_signal_connect(instance, signal, handler, data)});
}

}  // namespace shell::gtk
