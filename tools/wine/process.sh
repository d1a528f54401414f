# shellcheck shell=bash
# Sourced: process_info PID prints "PPID STARTTIME" of a live process (fields
# 4 and 22 of its stat file). The start time tells a process apart from a
# later one given the same number.
process_info() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # shellcheck disable=SC2086 # the fields after the command name, split
  set -- ${stat##*) }
  echo "$2 ${20}"
}

# Prints the start time of process $1, or nothing once it is gone.
process_start() {
  local info
  info=$(process_info "$1") || return 0
  echo "${info#* }"
}
