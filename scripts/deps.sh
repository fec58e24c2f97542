#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when
# they are missing.
set -euo pipefail
packages=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev tmux libvterm-dev attr locales nasm dosbox bubblewrap
          libtomlplusplus-dev)

# The window front end (SDL2, ALSA, FreeType, libpng, libvterm, the Shinonome and
# Unifont fonts, Xlib) and its tests (a virtual X server, xdotool, xprop,
# ImageMagick's import, the openbox window manager), the terminal's tests in
# a real xterm, and dialog, the benchmarks' measure.
packages+=(pkg-config libsdl2-dev libasound2-dev libfreetype-dev libpng-dev libx11-dev xfonts-shinonome unifont xvfb xdotool
           x11-utils imagemagick openbox xterm dialog)
# The terminal's picture: libsixel for sixel (its sixel2png decodes in the
# tests) and zlib for kitty graphics, with DejaVu Sans Mono and a Japanese
# font (VL Gothic) for xterm's cells in the tests under Xvfb.
packages+=(libsixel-dev libsixel-bin zlib1g-dev fonts-dejavu-core fonts-vlgothic)
# The install test: the manual pages through man and groff, the .desktop
# file's check, and the Debian package (dpkg-shlibdeps, which needs file).
packages+=(man-db groff-base desktop-file-utils dpkg-dev file)

# One question to dpkg for all of them (a second run of the demo waits for
# nothing else): each installed package answers "NAME install ok installed".
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
need=()
for pkg in "${packages[@]}"; do
  grep -Fqx "$pkg install ok installed" <<<"$installed" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi
