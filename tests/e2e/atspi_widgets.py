"""Prints, as JSON, the widgets of one program as a screen reader reads them
through the accessibility service: [role name, accessible name, showing] for
each, the pages' content left out. Run by test_browser_keys.py in a process of
its own, with the session bus of the test's desktop in its environment, so
that a call the service never answers ends with this process and not with the
test.

Usage: atspi_widgets.py PID
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Each call to the service or to the program gives up after this long (ms).
CALL_TIMEOUT = 5000


def application(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == pid:
            app.set_cache_mask(Atspi.Cache.NONE)
            return app
    return None


def widgets(node, depth, found):
    if node is None or depth > 12:
        return
    role = node.get_role_name()
    # The view's content is the page's, not the program's.
    if role in ("document web", "document frame") or (role == "frame" and depth > 2):
        return
    showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
    found.append([role, node.get_name() or "", showing])
    for index in range(node.get_child_count()):
        widgets(node.get_child_at_index(index), depth + 1, found)


def main():
    Atspi.init()
    Atspi.set_timeout(CALL_TIMEOUT, CALL_TIMEOUT)
    found = []
    app = application(int(sys.argv[1]))
    if app is not None:
        widgets(app, 0, found)
    json.dump(found, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
