#!/usr/bin/env bash
# Takes the README's screenshot of the main window under a virtual display.
# Needs: xvfb, x11-apps (xwd), imagemagick (convert). Usage: scripts/screenshot.sh BINARY OUT.png
set -euo pipefail
bin=$(readlink -f "$1"); out=$(readlink -f "$2")
work=$(mktemp -d); trap 'kill %1 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$bin" "$work/fichas"
cp "$(dirname "$0")/../docs/sample-Produtos.xml" "$work/Produtos.xml"
Xvfb :77 -screen 0 800x600x24 -nolisten tcp & sleep 1
LANG=pt_BR.UTF-8 DISPLAY=:77 "$work/fichas" & sleep 3
DISPLAY=:77 xwd -root -silent | convert xwd:- -crop 600x400+100+90 +repage "$out"
kill %2 || true
