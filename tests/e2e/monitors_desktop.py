"""A desktop of monitors side by side, left to right, under openbox: Xorg
with its dummy video driver, whose virtual outputs GDK sees as monitors.
Xvfb has a single output, and GDK counts no RandR monitor that has none.
"""

import os

import harness

# Every output may be given a mode; only the first is connected at start.
CONFIG = """
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5-1000
  VertRefresh 5-200
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
EndSection
"""


class MonitorsDesktop(harness.Desktop):
    """`modes` names each monitor's mode among the dummy outputs' own, such
    as "1600x1200" or "1368x768"."""

    SERVER_LOG = "xorg.stderr.txt"

    def __init__(self, modes):
        self.modes = modes
        super().__init__(screen=None)

    def _server_command(self, displayfd):
        config = os.path.join(self._home, "xorg.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(CONFIG)
        return ["Xorg", "-displayfd", displayfd, "-config", config, "-logfile",
                harness.artifact_path("xorg.log"), "-noreset", "-nolisten", "tcp", "-keeptty",
                "-novtswitch"]

    def _start(self):
        self._start_server()
        # The dummy driver connects an output once it has a mode.
        previous = None
        for index, mode in enumerate(self.modes):
            output = f"DUMMY{index}"
            if index > 0:
                self.x("xrandr", "--addmode", output, mode)
            self.x("xrandr", "--output", output, "--mode", mode,
                   *(("--right-of", previous) if previous else ()))
            previous = output
        self._start_window_manager()

    def monitors(self):
        """Each monitor's left, top, right and bottom edges, as RandR has them."""
        areas = []
        for line in self.x("xrandr", "--listmonitors").splitlines()[1:]:
            geometry = line.split()[2]  # W/mmxH/mm+X+Y
            size, x, y = geometry.split("+")
            width, height = (int(part.split("/")[0]) for part in size.split("x"))
            areas.append((int(x), int(y), int(x) + width, int(y) + height))
        return areas
