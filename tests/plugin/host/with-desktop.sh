#!/bin/sh
# Runs a command on an X server of its own with a window manager, as on a desktop: the window tests
# open real top-level windows and take screenshots. The X server picks a free display number itself
# (-displayfd), so any number of these can start at once.
# Usage: with-desktop.sh command [arguments...]
set -u
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
server=$!
tries=0
while [ ! -s "$dir/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "with-desktop.sh: the X server did not start" >&2
    rm -rf "$dir"
    exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
openbox >/dev/null 2>&1 &
manager=$!
# Windows mapped before the window manager runs are taken over later and moved without their
# program hearing of it: wait until it answers for the desktop (it sets the desktop count).
tries=0
until xdotool get_num_desktops >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ "$tries" -gt 400 ] || ! kill -0 "$manager" 2>/dev/null; then
    echo "with-desktop.sh: the window manager did not start" >&2
    kill "$manager" "$server" 2>/dev/null
    rm -rf "$dir"
    exit 1
  fi
  sleep 0.05
done
"$@"
status=$?
kill "$manager" "$server" 2>/dev/null
wait "$manager" "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
