#!/usr/bin/env bash
# Runs a command with a private Xvfb screen of its own (1280 x 1024, 24 bits).
# The server picks a free display itself (-displayfd), so window tests that
# ctest starts in parallel never race for the same display number.
#
#   bash tools/xvfb_run.sh COMMAND [ARG...]      (exit status: COMMAND's)
set -u
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$dir/display" ]; then
  echo "xvfb_run.sh: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$dir/display")"
"$@"
status=$?
exit "$status"
