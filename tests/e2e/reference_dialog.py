"""A GTK message dialog to compare the program's exit confirmation with.

    reference_dialog.py MESSAGE TITLE

Shows an information message dialog with OK and Cancel, the given message and
title, no parent and OK as the default answer, and stays until it is ended.
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    message, title = sys.argv[1], sys.argv[2]
    dialog = Gtk.MessageDialog(message_type=Gtk.MessageType.INFO, buttons=Gtk.ButtonsType.OK_CANCEL,
                               text=message)
    dialog.set_title(title)
    dialog.set_default_response(Gtk.ResponseType.OK)
    # Answers do not end it: the test compares pictures and then ends it.
    dialog.connect("response", lambda *_: None)
    dialog.connect("delete-event", lambda *_: True)
    dialog.present()
    Gtk.main()


if __name__ == "__main__":
    main()
