#!/usr/bin/env bash
# Takes the README's screenshot of the main window under a virtual display.
# Needs: xvfb, x11-apps (xwd), imagemagick (convert), and xdotool for the popup menu.
# Usage: scripts/screenshot.sh BINARY OUT.png
#          [menu|empresa|reprint|portas|destino|progresso|maximizada]
#   menu: right-click on the grid first; empresa: show the "Empresa" page; reprint: open
#   "Reimprimir Fichas…" on a sample journal of yesterday, the program running as computer
#   "caixa01" (needs root for unshare); portas: open "Portas da Impressora" from the test
#   page's destination dialog and test COM1, a network printer at 192.168.0.50 stood in for
#   by a small listener in a network of its own (needs root and python3); destino: the
#   destination dialog of the test page with LPT1 sent to that printer; progresso:
#   "Imprimindo Fichas" during an issue of three vouchers to it, a printer that takes its
#   bytes slowly.
set -euo pipefail
bin=$(readlink -f "$1"); out=$(readlink -f "$2")
work=$(mktemp -d); trap 'kill %1 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$bin" "$work/fichas"
cp "$(dirname "$0")/../docs/sample-Produtos.xml" "$work/Produtos.xml"
Xvfb :77 -screen 0 800x600x24 -nolisten tcp & sleep 1
if [ "${3:-}" = reprint ]; then
  sed "s|16/12/2026|$(date -d yesterday +%d/%m/%Y)|" "$(dirname "$0")/../docs/sample-Movimento.csv" \
    >"$work/Movimento-$(date -d yesterday +%Y-%m).csv"
  LANG=pt_BR.UTF-8 DISPLAY=:77 unshare --uts sh -c 'hostname caixa01 && exec "$0"' \
    "$work/fichas" & sleep 3
elif [ "${3:-}" = portas ] || [ "${3:-}" = destino ] || [ "${3:-}" = progresso ]; then
  case "$3" in
  portas) printf '[Config]\r\nDispositivoCOM1=tcp://192.168.0.50:9100\r\nVelocidadeCOM2=9600\r\n' ;;
  destino) printf '[Config]\r\nDispositivoLPT1=tcp://192.168.0.50:9100\r\nPrnTipo=1\r\nPrnImpressora=1\r\nPrnPorta=LPT1\r\n' ;;
  progresso) printf '[Config]\r\nDispositivoCOM1=tcp://192.168.0.50:9100\r\nPrnTipo=1\r\nPrnImpressora=0\r\nPrnPorta=COM1\r\n' ;;
  esac >"$work/Caixa01.ini"
  delay=0; [ "$3" = progresso ] && delay=0.2
  # The printer reads the test and answers each status request (DLE EOT n): online, paper.
  cat >"$work/printer.py" <<'PRINTER'
import socket
server = socket.create_server(("192.168.0.50", 9100))
while True:
    connection, _ = server.accept()
    with connection, contextlib.suppress(OSError):
        while data := connection.recv(32 if DELAY else 4096):
            connection.sendall(b"\x12" * data.count(b"\x10\x04"))
            time.sleep(DELAY)
PRINTER
  sed -i "1i import contextlib, time\nDELAY = $delay" "$work/printer.py"
  LANG=pt_BR.UTF-8 DISPLAY=:77 unshare --uts --net sh -c 'hostname caixa01 && ip link set lo up &&
    ip addr add 192.168.0.50/24 dev lo && { python3 "$1" & echo $! >"$2"; sleep 1; } &&
    exec "$0"' "$work/fichas" "$work/printer.py" "$work/printer.pid" & sleep 3
else
  # maximizada: the window as a station left it, maximized, the whole screen captured.
  [ "${3:-}" = maximizada ] && printf '[Config]\r\nJanelaMaximizada=Sim\r\n' >"$work/Caixa01.ini"
  LANG=pt_BR.UTF-8 DISPLAY=:77 "$work/fichas" & sleep 3
fi
if [ "${3:-}" = empresa ]; then
  # The window is centred on the screen: its "Empresa" tab is here. The pointer then
  # leaves the window, so that nothing is shown hovered.
  DISPLAY=:77 xdotool mousemove 255 128 click 1 mousemove 0 0 && sleep 1
fi
if [ "${3:-}" = menu ]; then
  DISPLAY=:77 xdotool mousemove 330 330 click 3 && sleep 2
  # A popup is not seen in a capture of the root window here; it is laid over it.
  DISPLAY=:77 xwd -root -silent | convert xwd:- "$work/root.png"
  DISPLAY=:77 xwd -id "$(DISPLAY=:77 xwininfo -root -tree | awk '/\+330\+330 /{print $1; exit}')" -silent |
    convert xwd:- "$work/menu.png"
  convert "$work/root.png" "$work/menu.png" -geometry +330+330 -composite \
    -crop 600x400+100+90 +repage "$out"
elif [ "${3:-}" = reprint ]; then
  # Down moves over the menu's enabled items: the reprint list is the fourth.
  DISPLAY=:77 xdotool mousemove 330 330 click 3 && sleep 1
  DISPLAY=:77 xdotool key Down Down Down Down Return && sleep 2
  DISPLAY=:77 xwd -id "$(DISPLAY=:77 xwininfo -name 'Reimprimir Fichas' | awk '/Window id/{print $4}')" \
    -silent | convert xwd:- "$out"
elif [ "${3:-}" = portas ]; then
  # The test page is the fifth enabled item of the menu; its destination dialog has
  # "Portas…" beside the port list, and the ports window "Testar" at the end of COM1's row.
  DISPLAY=:77 xdotool mousemove 330 330 click 3 && sleep 1
  DISPLAY=:77 xdotool key Down Down Down Down Down Return && sleep 2
  dialog=$(DISPLAY=:77 xdotool search --name 'Impressora padr' | head -1)
  DISPLAY=:77 xdotool mousemove --window "$dialog" 294 100 click 1 && sleep 2
  portas=$(DISPLAY=:77 xdotool search --name 'Portas da Impressora' | head -1)
  DISPLAY=:77 xdotool mousemove --window "$portas" 576 164 click 1 mousemove 0 0 && sleep 2
  DISPLAY=:77 xwd -id "$portas" -silent | convert xwd:- "$out"
elif [ "${3:-}" = destino ]; then
  DISPLAY=:77 xdotool mousemove 330 330 click 3 && sleep 1
  DISPLAY=:77 xdotool key Down Down Down Down Down Return mousemove 0 0 && sleep 2
  dialog=$(DISPLAY=:77 xdotool search --name 'Nenhuma impressora|Impressora padr' | head -1)
  DISPLAY=:77 xwd -id "$dialog" -silent | convert xwd:- "$out"
elif [ "${3:-}" = progresso ]; then
  # The first product of the grid, three vouchers, the saved destination.
  DISPLAY=:77 xdotool mousemove 200 300 click 1 mousemove 0 0 && sleep 1
  DISPLAY=:77 xdotool key Return && sleep 1 && DISPLAY=:77 xdotool type 3
  DISPLAY=:77 xdotool key Return Return && sleep 1 && DISPLAY=:77 xdotool key Return && sleep 2
  progress=$(DISPLAY=:77 xdotool search --name 'Imprimindo Fichas' | head -1)
  DISPLAY=:77 xwd -id "$progress" -silent | convert xwd:- "$out"
  sleep 8
elif [ "${3:-}" = maximizada ]; then
  DISPLAY=:77 xwd -root -silent | convert xwd:- "$out"
else
  DISPLAY=:77 xwd -root -silent | convert xwd:- -crop 600x400+100+90 +repage "$out"
fi
kill %2 || true
if [ -f "$work/printer.pid" ]; then kill "$(cat "$work/printer.pid")" || true; fi
