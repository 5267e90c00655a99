#!/bin/sh
# Runs a command on an X server of its own with a window manager, as on a desktop: the window tests
# open real top-level windows and take screenshots. Any number of these can run at once and share
# nothing: the X server picks a free display number itself (-displayfd), and the command and the
# window manager get a home, settings, cache, runtime and temporary folder of their own (under one
# folder made by mktemp -d, removed afterwards), so that no settings file, log or temporary file of
# one run is seen by another.
# Usage: with-desktop.sh command [arguments...]
set -u
dir=$(mktemp -d) || exit 1
server=
manager=
finish() {
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -m 700 "$dir/home" "$dir/config" "$dir/cache" "$dir/data" "$dir/state" "$dir/runtime" "$dir/tmp" || exit 1
HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" XDG_DATA_HOME="$dir/data"
XDG_STATE_HOME="$dir/state" XDG_RUNTIME_DIR="$dir/runtime" TMPDIR="$dir/tmp"
export HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_RUNTIME_DIR TMPDIR
unset DBUS_SESSION_BUS_ADDRESS XAUTHORITY SESSION_MANAGER

# Each wait below only guards against a server or window manager that never comes up: it gives up
# after a minute at the earliest, however busy the machine is.
waited() {
  tries=$((tries + 1))
  [ "$tries" -gt 1200 ] && return 1
  sleep 0.05
}

# The server does not reset when its last client leaves (as the probes below do), which would turn
# away a client that came in just then.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$dir/display" >/dev/null 2>&1 &
server=$!
tries=0
until [ -s "$dir/display" ] && DISPLAY=":$(cat "$dir/display")" xdotool getdisplaygeometry >/dev/null 2>&1; do
  if ! kill -0 "$server" 2>/dev/null || ! waited; then
    echo "with-desktop.sh: the X server did not start" >&2
    exit 1
  fi
done
DISPLAY=":$(cat "$dir/display")"
export DISPLAY

# Windows mapped before the window manager runs are taken over later and moved without their
# program hearing of it: wait until it answers for the desktop (it sets the desktop count). A window
# manager that gives up while starting is started again, twice at the most.
tries=0
for attempt in 1 2 3; do
  openbox >"$dir/manager.log" 2>&1 &
  manager=$!
  until xdotool get_num_desktops >/dev/null 2>&1; do
    kill -0 "$manager" 2>/dev/null || break
    waited || break
  done
  xdotool get_num_desktops >/dev/null 2>&1 && break
  kill "$manager" 2>/dev/null
  wait "$manager" 2>/dev/null
  manager=
  echo "with-desktop.sh: the window manager did not start (attempt $attempt):" >&2
  cat "$dir/manager.log" >&2
done
[ -n "$manager" ] || exit 1
"$@"
status=$?
exit "$status"
