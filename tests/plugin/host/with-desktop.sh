#!/bin/sh
# Runs a command on an X server of its own with a window manager, as on a desktop: the host's window
# test opens a real top-level window with the plug-in's editor embedded and takes a screenshot.
# Usage: with-desktop.sh command [arguments...]
exec xvfb-run -a -s "-screen 0 1920x1200x24" sh -c 'openbox >/dev/null 2>&1 & sleep 0.5; exec "$@"' with-desktop "$@"
