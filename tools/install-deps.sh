#!/usr/bin/env bash
# Installs everything the build, the tests and the tools need on Debian 12 (or later).
# Idempotent: when everything is present it only checks and returns in seconds.
# Run as root (or with sudo available).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  # build
  ca-certificates cmake ninja-build g++ make pkgconf git python3
  # libraries of the program
  zlib1g-dev libzip-dev libimgui-dev libstb-dev libfreetype-dev libepoxy-dev fonts-lato libx11-dev
  # tests and tools
  libgtest-dev libgmock-dev binutils-m68k-linux-gnu qemu-user xvfb xauth xdotool x11-apps x11-utils openbox
  clang-14 libfuzzer-14-dev libclang-rt-14-dev
  # benchmarks
  strace
  # SDL3 build dependencies (only used when SDL3 is built from source)
  dpkg-dev libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev libxfixes-dev
  libxkbcommon-dev libwayland-dev wayland-protocols libegl-dev libgl-dev libdrm-dev libgbm-dev
  libasound2-dev libpulse-dev libudev-dev libdbus-1-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# SDL3: the distribution's package when there is one, otherwise built once from
# Debian's own source package of the next release into /usr/local.
if pkg-config --exists sdl3; then
  exit 0
fi
if apt-cache policy libsdl3-dev 2>/dev/null | grep -q 'Candidate: [0-9]'; then
  $SUDO apt-get install -y -q --no-install-recommends libsdl3-dev
  exit 0
fi

echo "install-deps: building SDL3 from Debian's source package (a few minutes, once)"
# Same archive and keyring as the machine's existing entries: the first
# deb822 entry (or one-line entry) that is not a security archive.
uri=""
keyring="/usr/share/keyrings/debian-archive-keyring.gpg"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  entry=$(awk -v RS= '/(^|\n)Types:[^\n]*deb/ && !/security/ {print; exit}' "$f")
  [ -n "$entry" ] || continue
  uri=$(printf '%s\n' "$entry" | awk '/^URIs:/ {print $2; exit}')
  signed=$(printf '%s\n' "$entry" | awk '/^Signed-By:/ {print $2; exit}')
  [ -n "$signed" ] && [ -f "$signed" ] && keyring="$signed"
  [ -n "$uri" ] && break
done
if [ -z "$uri" ]; then
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    uri=$(awk '$1 == "deb" && !/security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z+]+:\/\//) { print $i; exit } }' "$f")
    [ -n "$uri" ] && break
  done
fi
if [ -z "$uri" ]; then
  echo "install-deps: no Debian archive in /etc/apt/sources.list or /etc/apt/sources.list.d:" >&2
  echo "install-deps: SDL3 is built from that archive's source package; add the archive and run again" >&2
  exit 1
fi
src_list=/etc/apt/sources.list.d/embercove-sdl3-src.sources
cleanup() { $SUDO rm -f "$src_list"; }
trap cleanup EXIT
printf 'Types: deb-src\nURIs: %s\nSuites: trixie\nComponents: main\nSigned-By: %s\n' "$uri" "$keyring" \
  | $SUDO tee "$src_list" >/dev/null
$SUDO apt-get update -q

work=$(mktemp -d /tmp/embercove-sdl3.XXXXXX)
(
  cd "$work"
  apt-get source --download-only libsdl3
  dpkg-source -x --no-check ./*.dsc sdl3-src
  cmake -S sdl3-src -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr/local \
    -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_TESTS=OFF
  cmake --build build -j"$(nproc)"
  $SUDO cmake --install build
)
cleanup
trap - EXIT
$SUDO apt-get update -q || true
$SUDO ldconfig
rm -rf "$work"
pkg-config --exists sdl3
echo "install-deps: SDL3 $(pkg-config --modversion sdl3) installed in /usr/local"
