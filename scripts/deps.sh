#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when
# they are missing.
set -euo pipefail
need=()
for pkg in g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev tmux libvterm-dev attr locales nasm dosbox libtomlplusplus-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || need+=("$pkg")
done

# The window front end (SDL2, FreeType, libpng, the Shinonome and Unifont
# fonts) and its tests (a virtual X server, xdotool, ImageMagick's import).
for pkg in pkg-config libsdl2-dev libfreetype-dev libpng-dev xfonts-shinonome unifont xvfb xdotool imagemagick; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || need+=("$pkg")
done
# The terminal's picture: libsixel for sixel (its sixel2png decodes in the
# tests), and xterm, which shows sixel as a VT340, for the tests under Xvfb,
# with DejaVu Sans Mono and a Japanese font (VL Gothic) for its cells.
for pkg in libsixel-dev libsixel-bin zlib1g-dev xterm fonts-dejavu-core fonts-vlgothic; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi
