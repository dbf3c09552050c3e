#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the demo disks: in a
# window when there is a display (close the window to end), otherwise
# headless, where a script waits five seconds of the demo and takes a
# screenshot, whose path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
pref="$PWD/build/demo-pref"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/tiltworksaga --pref "$pref" build/demo/TW1.adf build/demo/TW2.adf
fi
./build/tiltworksaga --headless --pref "$pref" --script demo/show.script build/demo/TW1.adf build/demo/TW2.adf
echo "The demo's screen: $pref/shots/demo.png"
