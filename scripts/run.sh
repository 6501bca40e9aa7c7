#!/usr/bin/env bash
# Builds the program and starts it from its build folder, where it keeps its files.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFICHAS_TESTS=OFF >/dev/null
cmake --build build/release --target fichas
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
There is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).
Start the program from a desktop session, or give it a virtual display, for example:
  apt-get install -y xvfb && xvfb-run -a -s '-screen 0 1024x768x24' build/release/src/app/fichas
MSG
  exit 1
fi
exec build/release/src/app/fichas
