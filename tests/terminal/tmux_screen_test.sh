#!/usr/bin/env bash
# kudo on a real terminal: the sample board run inside an 80x25 tmux pane.
#
#   tmux_screen_test.sh KUDO SAMPLE_BOARD HOLD_LIBRARY
#
# Checks the screen twice. While the run waits at the message file of the
# last database (HOLD_LIBRARY, preloaded, holds its open up until the test
# lets it go, so that the run holds still with its status lines on the
# screen): the banner on rows 1 to 6 and the status
# lines below it with their marks at column 70. After the run: the banner,
# the closing line, a visible cursor, and a shell whose output scrolls the
# whole screen again (the banner's first row moves off the top).
#
# Exit status 0 when every check passes, 1 when one fails, 77 (skipped)
# when tmux is not installed.
set -uo pipefail

if [[ $# -ne 3 ]]; then
  echo "usage: $0 KUDO SAMPLE_BOARD HOLD_LIBRARY" >&2
  exit 2
fi
if ! command -v tmux > /dev/null 2>&1; then
  echo "SKIPPED: tmux is not installed"
  exit 77
fi
kudo=$(realpath "$1")
sample_board=$(realpath "$2")
hold_library=$(realpath "$3")

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset NO_COLOR TMUX

work=$(mktemp -d "${TMPDIR:-/tmp}/kudo-tmux.XXXXXX")
# A socket's path holds at most 107 bytes: under a longer scratch folder
# the socket gets a folder of its own in /tmp.
sockets=$work
if [ ${#work} -gt 90 ]; then sockets=$(mktemp -d /tmp/kudo-tmux.XXXXXX); fi
socket=$sockets/tmux.sock
tmux_() { tmux -S "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tmux_ kill-server > /dev/null 2>&1
  rm -rf "$work" "$sockets"
}
trap cleanup EXIT

failures=0
screen=()

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Reads the visible pane into screen[1..25].
capture() {
  local text
  text=$(tmux_ capture-pane -p -t kudo) || return 1
  screen=("")
  mapfile -t -O 1 screen <<< "$text"
}

show_screen() {
  local row
  echo "--- screen ($1) ---" >&2
  for row in $(seq 1 25); do
    printf '%2d|%s\n' "$row" "${screen[row]:-}" >&2
  done
}

# wait_for SECONDS COMMAND...: polls COMMAND every 0.1 s; false on timeout.
wait_for() {
  local limit=$(($1 * 10)) tries=0
  shift
  until "$@"; do
    tries=$((tries + 1))
    ((tries >= limit)) && return 1
    sleep 0.1
  done
}

screen_has_line_starting() {
  local row
  capture || return 1
  for row in "${screen[@]}"; do
    [[ $row == "$1"* ]] && return 0
  done
  return 1
}

# The first row (number) that starts with a text, or nothing.
row_starting() {
  local row
  for row in $(seq 1 25); do
    if [[ ${screen[row]:-} == "$1"* ]]; then
      echo "$row"
      return
    fi
  done
}

rule=$(printf '─%.0s' $(seq 1 80))
check_banner() {
  [[ ${screen[1]:-} == "KUDO ver 1.09ß" ]] || fail "$1: row 1 is not the banner's first line"
  [[ ${screen[2]:-} == "~~~~~~~~~~~~~~" ]] || fail "$1: row 2 is not 14 tildes"
  local row
  for row in 3 4 5; do
    [[ -n ${screen[row]:-} ]] || fail "$1: banner row $row is empty"
  done
  [[ ${screen[6]:-} == "$rule" ]] || fail "$1: row 6 is not the banner's rule"
}

# check_mark WHEN DATABASE MARK: the database's status line, below the
# banner, holds MARK from column 70 on.
check_mark() {
  local row
  row=$(row_starting " $2 ")
  if [[ -z $row ]]; then
    fail "$1: no status line for $2"
  elif ((row < 7)); then
    fail "$1: the status line of $2 is on row $row, inside the banner"
  elif [[ ${screen[row]:69:${#3}} != "$3" ]]; then
    fail "$1: the status line of $2 has '${screen[row]:69}' at column 70, not '$3'"
  fi
}

# --- The board, held at its last database -----------------------------------

board=$work/board
if ! "$sample_board" "$board" > /dev/null; then
  echo "FAIL: the sample board could not be written" >&2
  exit 1
fi
# The last database's message file, empty, and the run held at its open.
held=$board/MSGS/RETRO.DAT
: > "$held" || { echo "FAIL: cannot empty $held" >&2; exit 1; }
release=$work/release

printf 'set -g status off\nset -g history-limit 2000\n' > "$work/tmux.conf"
status_file=$work/kudo.status
printf -v pane_command 'cd %q && env LD_PRELOAD=%q KUDO_HOLD_OPEN_NAME=RETRO.DAT KUDO_HOLD_OPEN_RELEASE=%q ASAN_OPTIONS=verify_asan_link_order=0 %q; echo $? > %q; exec env PS1=%q bash --norc --noprofile -i' \
  "$board" "$hold_library" "$release" "$kudo" "$status_file" '$ '
if ! tmux_ new-session -d -x 80 -y 25 -s kudo "$pane_command"; then
  echo "FAIL: tmux could not start a session" >&2
  exit 1
fi
size=$(tmux_ display -p -t kudo '#{pane_width}x#{pane_height}')
[[ $size == 80x25 ]] || fail "the pane is $size, not 80x25"

# The status lines up to the one before the last are complete once the last
# database's group heading is on the screen.
run_waits() { [[ -f $status_file ]] || screen_has_line_starting " SYSOP "; }
if ! wait_for 20 run_waits || [[ -f $status_file ]]; then
  capture
  show_screen "waiting for the last database"
  if [[ -f $status_file ]]; then
    echo "FAIL: kudo ended (status $(cat "$status_file")) before reaching the last database" >&2
  else
    echo "FAIL: the status lines before the last database never appeared" >&2
  fi
  exit 1
fi
sleep 0.3
capture
check_banner "during the run"
check_mark "during the run" GENERAL "% 100"
check_mark "during the run" TECH "% 100"
check_mark "during the run" TEST "Skipped"
check_mark "during the run" NETCHAT "% 100"
check_mark "during the run" FORSALE "No Msgs"
check_mark "during the run" SYSOP "% 100"
heading=$(row_starting "Local Message Bases ")
[[ -n $heading && $heading -ge 7 ]] || fail "during the run: no group heading below the banner"
((failures == 0)) || show_screen "during the run"

# --- The end of the run -----------------------------------------------------

# The held open goes on.
: > "$release"
if ! wait_for 20 test -f "$status_file"; then
  capture
  show_screen "waiting for the end"
  echo "FAIL: kudo did not end within 20 seconds" >&2
  exit 1
fi
status=$(cat "$status_file")
[[ $status == 0 ]] || fail "kudo ended with exit status $status"

prompt_shown() { capture && [[ -n $(row_starting '$') ]]; }
wait_for 10 prompt_shown || fail "no shell prompt after the run"
capture
check_banner "after the run"
done_row=$(row_starting "*** Done! ***")
prompt_row=$(row_starting '$')
if [[ -z $done_row ]]; then
  fail "after the run: no closing line '*** Done! ***'"
elif [[ -n $prompt_row ]] && ((prompt_row <= done_row)); then
  fail "after the run: the prompt (row $prompt_row) is not below the closing line (row $done_row)"
fi
[[ $(tmux_ display -p -t kudo '#{cursor_flag}') == 1 ]] || fail "after the run: the cursor is hidden"
((failures == 0)) || show_screen "after the run"

# --- The shell afterwards: the whole screen scrolls -------------------------

tmux_ send-keys -t kudo 'for i in $(seq 1 30); do echo scrolled-$i; done' Enter
wait_for 10 screen_has_line_starting "scrolled-30" || fail "the typed command's output did not appear"
capture
if [[ ${screen[1]:-} == "KUDO ver 1.09ß" ]]; then
  fail "the banner's first row is still on row 1 after 30 lines of shell output"
fi
last_output=$(row_starting "scrolled-30")
[[ -n $last_output ]] && ((last_output >= 23)) ||
  fail "the shell's output does not reach the bottom of the pane"
if ! tmux_ capture-pane -p -t kudo -S - | grep -q '^KUDO ver 1.09ß$'; then
  fail "the banner did not scroll into the pane's history"
fi
((failures == 0)) || show_screen "after the shell's output"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "PASS: banner, status marks, closing line, cursor and scrolling as expected"
