#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# CTest's cross-compiling emulator for the Windows build: runs PROGRAM.exe
# under Wine with its output and exit status passed through (see run.sh).
#
#   tools/wine/ctest-emulator.sh PROGRAM.exe [ARGS...]
#
# Each ctest run gets one fresh prefix, made by the first program of the run
# that needs it and shared by the rest, parallel jobs included: one
# persistent wineserver serves them all, so no two starts race to launch one.
# Without $DISPLAY the run also gets one Xvfb display with openbox. Both end,
# and are removed, after ctest ends. Called outside ctest (a build step, by
# hand) the program gets a fresh prefix of its own, removed after it ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/env.sh"
. "$here/display.sh"
. "$here/process.sh"

if [ $# -eq 0 ]; then
  echo "usage: $0 PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
state_root=${TMPDIR:-/tmp}/vanu-wine-runs-$(id -u)
mkdir -p "$state_root"

# Prints "PID STARTTIME" of the ctest process this program runs under.
find_ctest() {
  local pid=$PPID parent start
  while [ "$pid" -gt 1 ]; do
    read -r parent start < <(process_info "$pid") || return 1
    if [ "$(cat "/proc/$pid/comm")" = ctest ]; then
      echo "$pid $start"
      return 0
    fi
    pid=$parent
  done
  return 1
}

# Ends the runs whose owner is gone but whose clean-up never ran (it was
# killed, too): each holds a prefix of some 700 MB.
end_stale_runs() {
  local run owner_pid owner_start
  for run in "$state_root"/run-*-*; do
    [ -d "$run" ] || continue
    owner_pid=${run##*/run-}
    owner_start=${owner_pid#*-}
    owner_pid=${owner_pid%%-*}
    if [ "$(process_start "$owner_pid")" != "$owner_start" ]; then
      "$here/end-run.sh" "$run" "$owner_pid" "$owner_start"
    fi
  done
}

# Makes the run's display (when there is none) and prefix in $1.
set_up_run() {
  local dir=$1
  mkdir -p "$dir"
  if [ -z "${DISPLAY:-}" ]; then
    start_display "$dir/x11"
  fi
  echo "$DISPLAY" >"$dir/display"
  "$here/make-prefix.sh" --persistent "$dir/prefix"
  touch "$dir/ready"
}

# Runs the program in the prefix of the run in $1, in place of this script:
# a ctest time-out then ends the program itself.
run_program() {
  local dir=$1 arg
  shift
  export WINEPREFIX=$dir/prefix
  DISPLAY=${DISPLAY:-$(cat "$dir/display")}
  export DISPLAY
  for arg in "$@"; do
    if [ "$arg" = --gtest_list_tests ]; then
      # The program writes CRLF line ends; CMake's test discovery would keep
      # the CR in the suite names.
      "$WINELOADER" "$@" | tr -d '\r'
      exit
    fi
  done
  exec "$WINELOADER" "$@"
}

# The run is ctest's, or else this program's alone: this process becomes it.
if ! owner=$(find_ctest); then
  owner="$$ $(process_start $$)"
fi
read -r owner_pid owner_start <<<"$owner"
dir=$state_root/run-$owner_pid-$owner_start
exec 9>"$dir.lock"
flock 9
if [ ! -f "$dir/ready" ]; then
  # Processes started now outlive this script; with the lock's descriptor
  # they would hold the lock, too.
  if [ -d "$dir" ]; then
    # An earlier set-up of this run failed halfway; its clean-up, started
    # then, still waits for the run to end.
    "$here/end-run.sh" "$dir" 9>&-
  else
    # Not our child: on a time-out ctest kills the test's descendants.
    (setsid "$here/end-run.sh" "$dir" "$owner_pid" "$owner_start" \
      </dev/null >/dev/null 2>&1 9>&- &)
    end_stale_runs 9>&-
  fi
  set_up_run "$dir" 9>&-
fi
exec 9>&-
run_program "$dir" "$@"
