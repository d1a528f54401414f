#!/usr/bin/env bash
# Runs a command while CPU-bound stress-ng workers keep the processors busy
# beside it, as on a shared or small machine; repeats it on request, stopping
# at the first failure. The workers are stopped afterwards whatever happens.
set -euo pipefail

usage() {
  cat <<EOF
usage: $0 [-w WORKERS] [-l PERCENT] [-r RUNS] [--] COMMAND [ARGUMENT...]

Runs COMMAND while WORKERS CPU-bound stress-ng workers run beside it
(stress-ng --cpu WORKERS --cpu-load PERCENT).

  -w WORKERS  number of busy workers (default 2)
  -l PERCENT  load of each worker, 1 to 100 (default 100)
  -r RUNS     run COMMAND up to RUNS times, stopping at the first failure
              (default 1)
  -h          show this text

Exit status: COMMAND's status of its first failing run, or 0 when every run
passed; 2 for wrong usage. stress-ng is installed when missing.

Example, the end-to-end and Chromium tests three times under load:
  $0 -r 3 ctest --test-dir build -R '^(e2e_|chromium_)' --output-on-failure
EOF
}

workers=2
load=100
runs=1
while getopts ':w:l:r:h' option; do
  case $option in
    w) workers=$OPTARG ;;
    l) load=$OPTARG ;;
    r) runs=$OPTARG ;;
    h) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ]; then
  usage >&2
  exit 2
fi
for value in "$workers" "$load" "$runs"; do
  if ! [[ $value =~ ^[1-9][0-9]*$ ]]; then
    echo "$0: not a positive number: $value" >&2
    exit 2
  fi
done
if [ "$load" -gt 100 ]; then
  echo "$0: a worker's load is at most 100 percent" >&2
  exit 2
fi

if ! command -v stress-ng >/dev/null 2>&1; then
  sudo=
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends stress-ng \
    >/dev/null
fi

# stress-ng leads a session of its own, so that it and its workers end together.
stress=
command_pid=
stop_workers() {
  if [ -n "$stress" ]; then
    kill -TERM -- "-$stress" 2>/dev/null || true
    wait "$stress" 2>/dev/null || true
    stress=
  fi
}
# A signal to this script goes on to the command, then the workers stop.
on_signal() {
  [ -n "$command_pid" ] && kill "-$1" "$command_pid" 2>/dev/null
  stop_workers
  exit "$2"
}
trap stop_workers EXIT
trap 'on_signal INT 130' INT
trap 'on_signal TERM 143' TERM
trap 'on_signal HUP 129' HUP

setsid stress-ng --cpu "$workers" --cpu-load "$load" --quiet >/dev/null 2>&1 &
stress=$!
# The command starts once every worker is busy.
until [ "$(pgrep -c -P "$stress" || true)" -ge "$workers" ]; do
  if ! kill -0 "$stress" 2>/dev/null; then
    echo "$0: stress-ng ended before its workers started" >&2
    exit 1
  fi
  sleep 0.1
done

for run in $(seq "$runs"); do
  echo "== run $run of $runs, beside $workers busy workers: $*" >&2
  # In the background, so that a signal reaches the traps above at once; with
  # this script's standard input.
  "$@" <&0 &
  command_pid=$!
  status=0
  wait "$command_pid" || status=$?
  command_pid=
  if [ "$status" -ne 0 ]; then
    echo "== run $run of $runs failed (status $status)" >&2
    exit "$status"
  fi
done
echo "== all $runs runs passed" >&2
