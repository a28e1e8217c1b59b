#!/usr/bin/env bash
# Starts the program. Without a display it starts a private Xvfb for it and
# stops exactly that server when the program ends.
set -eu
program=$1
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
sleep 1
echo "No display found: running on the virtual display $display (Xvfb pid $xvfb_pid)."
DISPLAY=$display QT_QPA_PLATFORM=xcb "$program"
