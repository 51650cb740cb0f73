#!/bin/sh
# Runs one test program on an X server of its own. Window tests give their windows the keyboard
# focus and click and type through the X server's test extension; on a display shared with other
# tests running beside them, one test's focus or pointer would land in another test's window.
# own_display.sh <program> [arguments...]
set -u
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$dir"' EXIT INT TERM
tries=0
while [ ! -s "$dir/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "own_display.sh: the X server did not start" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(cat "$dir/display")" "$@"
