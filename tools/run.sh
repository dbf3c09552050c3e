#!/usr/bin/env bash
# Installs what is missing, builds everything and runs a demo disk set: in a
# window when there is a display (close the window to end), otherwise
# headless, where a script waits some seconds of the demo and takes a
# screenshot, whose path is the last line printed.
#
#   bash tools/run.sh        the hardware demo (build/demo/)
#   bash tools/run.sh os     the operating-system demo (build/demo/os/)
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "") disks=build/demo script=demo/show.script name=demo ;;
  os) disks=build/demo/os script=demo/os/show.script name=os-demo ;;
  *) echo "usage: bash tools/run.sh [os]" >&2; exit 2 ;;
esac

bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
pref="$PWD/build/demo-pref"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/tiltworksaga --pref "$pref" "$disks/TW1.adf" "$disks/TW2.adf"
fi
./build/tiltworksaga --headless --pref "$pref" --script "$script" "$disks/TW1.adf" "$disks/TW2.adf"
echo "The demo's screen: $pref/shots/$name.png"
