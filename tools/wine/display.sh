# shellcheck shell=bash
# Sourced: start_display DIR starts Xvfb with openbox managing its windows,
# exports DISPLAY and writes the display and both process ids into DIR;
# stop_display DIR ends them. The window manager frames windows and makes
# them active, as a desktop does: GUI tests depend on both. The screen has
# room for the 800 x 1000 window with its frame.

# Runs a check until it succeeds, at most TRIES times 0.05 s apart: for
# states of processes just started, which offer no event to wait on.
_display_poll() {
  local tries=$1
  shift
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

_display_named() { [ -s "$1" ]; }

# openbox marks the root window once it manages windows.
_display_managed() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

start_display() {
  local dir=$1
  mkdir -p "$dir"
  # Xvfb picks a free display number itself and writes it to the file.
  Xvfb -displayfd 3 -screen 0 1280x1200x24 -nolisten tcp -noreset \
    3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  if ! _display_poll 200 _display_named "$dir/display"; then
    echo "display: Xvfb did not start (see $dir/xvfb.log)" >&2
    return 1
  fi
  DISPLAY=:$(cat "$dir/display")
  export DISPLAY
  openbox </dev/null >"$dir/openbox.log" 2>&1 &
  echo $! >"$dir/openbox.pid"
  if ! _display_poll 200 _display_managed; then
    echo "display: openbox did not take over $DISPLAY (see $dir/openbox.log)" >&2
    return 1
  fi
}

stop_display() {
  local dir=$1 name
  for name in openbox xvfb; do
    if [ -s "$dir/$name.pid" ]; then
      kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
      rm -f "$dir/$name.pid"
    fi
  done
}
