"""A stand-in for the desktop's accessibility bus launcher: owns org.a11y.Bus
on the session bus that DBUS_SESSION_BUS_ADDRESS names and answers GetAddress
with the address given on the command line. Says "ready" on standard output
once the name is its own.

Usage: a11y_bus_standin.py ADDRESS
"""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = Gio.DBusNodeInfo.new_for_xml("""<node>
  <interface name="org.a11y.Bus">
    <method name="GetAddress"><arg type="s" name="address" direction="out"/></method>
  </interface>
</node>""").interfaces[0]


def main():
    address = sys.argv[1]
    loop = GLib.MainLoop()

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        invocation.return_value(GLib.Variant("(s)", (address,)))

    def on_bus(connection, _name):
        connection.register_object("/org/a11y/bus", INTERFACE, on_call, None, None)

    def on_name(_connection, _name):
        print("ready", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE, on_bus,
                     on_name, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
