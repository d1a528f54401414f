"""A sound output for headless runs: PulseAudio with one null sink.

A machine without a sound card gives the engine's players no audio output,
and then no clock. ALSA's null device is not one either: it takes samples as
fast as they come, and a muxed stream's media time then runs several times
faster than the wall clock. PulseAudio's null sink consumes them at the
sample rate, on its own timer, so the playback clock runs at real speed.

    with SoundServer() as sound:
        env["PULSE_SERVER"] = sound.address   # for the program under test
"""

import os
import shutil
import subprocess
import tempfile

import harness

SINK = "vanu_null"


class SoundServer:
    """A PulseAudio daemon of its own, on a socket in a scratch folder, whose
    only and default sink is a null sink. Ended by close()."""

    def __init__(self):
        self._folder = tempfile.mkdtemp(prefix="vanu-sound-")
        runtime = os.path.join(self._folder, "run")
        os.mkdir(runtime, 0o700)
        socket = os.path.join(self._folder, "native")
        self.address = "unix:" + socket
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "PULSE_", "DBUS_")) and k != "DISPLAY"}
        env.update(HOME=self._folder, XDG_RUNTIME_DIR=runtime)
        self._stderr_path = harness.artifact_path("pulseaudio.stderr.txt")
        with open(self._stderr_path, "ab") as stderr:
            # -n: no default script, so nothing but these two modules: no
            # hardware detection, no session bus. As root it warns and runs.
            self._process = subprocess.Popen(
                ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                 "--disallow-exit", "--log-target=stderr",
                 "-L", f"module-null-sink sink_name={SINK} rate=48000",
                 "-L", f"module-native-protocol-unix socket={socket} auth-anonymous=1"],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr,
                start_new_session=True)
        try:
            harness.wait_until(self._ready, 20, "PulseAudio to take clients")
        except BaseException:
            self.close()
            raise

    def _ready(self):
        if self._process.poll() is not None:
            with open(self._stderr_path, encoding="utf-8", errors="replace") as f:
                raise RuntimeError(f"pulseaudio ended at start: {f.read()}")
        info = subprocess.run(["pactl", "--server", self.address, "info"], capture_output=True,
                              text=True, timeout=10)
        return info.returncode == 0 and f"Default Sink: {SINK}" in info.stdout

    def streams(self):
        """The streams that clients play into the server now."""
        listed = subprocess.run(["pactl", "--server", self.address, "list", "short",
                                 "sink-inputs"], capture_output=True, text=True, timeout=10,
                                check=True)
        return listed.stdout.splitlines()

    def close(self):
        harness.end_process_group(self._process)
        shutil.rmtree(self._folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
