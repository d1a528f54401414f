"""A window to drag from, as a file manager or a text editor offers a drag.

    drag_source.py files PATH   offers PATH as a file (text/uri-list)
    drag_source.py text TEXT    offers TEXT as plain text only

The window is titled "vanu-e2e-drag-source"; a left-button drag that starts
anywhere in it carries the offer. It prints "begin" when a drag leaves it and
"end" when that drag is over, whatever became of it. In between it prints
"over WINDOW" each time the drag comes over another window (its X window id,
0 for none), and "action ACTION" each time a target's answer changes what the
drop would do (0: nothing, the target refuses).
"""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402, F401 (GdkX11: window ids)

TITLE = "vanu-e2e-drag-source"


def report_drag(context):
    """Prints the drag's target window whenever it changes, for as long as
    the drag lasts, and the targets' answers."""
    context.connect("action-changed", lambda _c, action: print("action", int(action), flush=True))
    shown = [None]

    def look():
        target = context.get_dest_window()
        xid = target.get_xid() if target else 0
        if xid != shown[0]:
            shown[0] = xid
            print("over", xid, flush=True)
        return GLib.SOURCE_CONTINUE
    source = GLib.timeout_add(10, look)
    context.connect("dnd-finished", lambda _c: GLib.source_remove(source))
    context.connect("cancel", lambda _c, _reason: GLib.source_remove(source))


def main():
    kind, value = sys.argv[1], sys.argv[2]
    window = Gtk.Window(title=TITLE)
    window.set_default_size(240, 240)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label=f"drag {kind}"))
    window.add(area)
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    if kind == "files":
        area.drag_source_add_uri_targets()
        uri = GLib.filename_to_uri(value, None)
        area.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris([uri]))
    else:
        area.drag_source_add_text_targets()
        area.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_text(value, -1))
    area.connect("drag-begin", lambda _w, context: (print("begin", flush=True),
                                                     report_drag(context)))
    area.connect("drag-end", lambda *_: print("end", flush=True))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
