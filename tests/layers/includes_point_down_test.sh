#!/bin/bash
# Every include of the program's sources points down the layers that
# doc/design.md draws: the platform's rooms use the platform's root (and the
# file layer the process room), the kernel the platform, the calendar the
# kernel, the day's room the calendar, the other stages the day's room and
# each other; only src/run/, main.cpp and the viewer in src/show/ use the
# top of the program. A windows/ folder is its room's (the Windows side of
# the room's seams), and the root's windows/ folder is part of the root.
# Usage: includes_point_down_test.sh SOURCE_DIR
set -u
src=$1/src
platform_root='platform/(windows/)?[a-z0-9_]+\.h'

allowed() {  # folder of the including file, included path
  local from=$1 to=$2
  case $from in
    platform) [[ $to =~ ^$platform_root$ || ( ${3:-} == env.h && $to =~ ^platform/ ) ]] ;;
    platform/process) [[ $to =~ ^($platform_root|platform/process/.*)$ ]] ;;
    platform/screen) [[ $to =~ ^($platform_root|platform/screen/.*)$ ]] ;;
    platform/files) [[ $to =~ ^($platform_root|platform/(files|process)/.*)$ ]] ;;
    kernel) [[ $to =~ ^(kernel|platform)/ ]] ;;
    calendar) [[ $to =~ ^(kernel|platform|calendar)/ ]] ;;
    day) [[ $to =~ ^(kernel|platform|calendar|day)/ ]] ;;
    config | scoring | standings)
      [[ $to =~ ^(kernel|platform|calendar|day|config|scoring|standings)/ ]] ;;
    run) [[ $to =~ ^(run|kernel|platform|calendar|day|config|scoring|standings)/ ]] ;;
    show) [[ $to =~ ^(show|run|kernel|platform|calendar|day|config|scoring|standings)/ ]] ;;
    *) return 1 ;;
  esac
}

failures=0
while IFS= read -r file; do
  relative=${file#"$src"/}
  [[ $relative == main.cpp ]] && continue
  from=$(dirname "$relative")
  # A room's Windows side (platform/files/windows/, platform/windows/) is
  # part of that room.
  [[ $from == platform/windows || $from == platform/*/windows ]] && from=${from%/windows}
  while IFS= read -r to; do
    if ! allowed "$from" "$to" "$(basename "$file")"; then
      echo "FAIL: src/$relative includes $to, which is not below it" >&2
      failures=$((failures + 1))
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' -o -name '*.in' | sort)
[ "$failures" -eq 0 ] && echo "PASS: every include points down"
[ "$failures" -eq 0 ]
