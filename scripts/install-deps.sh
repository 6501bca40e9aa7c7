#!/usr/bin/env bash
# Installs the Debian packages the build, the tests or the run need; only what is missing.
# Usage: scripts/install-deps.sh [build|test|run|package]...
set -euo pipefail

# libzint-dev: the vouchers' barcodes drawn on a print job (a port printer draws its own).
# libqrencode-dev: the PIX payment's QR code shown to the customer.
build=(cmake ninja-build g++ qt6-base-dev libqt6opengl6-dev libgl-dev libcups2-dev libzint-dev
       libqrencode-dev libgtest-dev libgmock-dev libbenchmark-dev clang-format)
# qt6-translations-l10n: Qt's own texts (a field's context menu, standard buttons) in Portuguese.
# zbar-tools, libzbar-dev: a real QR reader reads the PIX codes back.
test_extra=(cups cups-client cups-daemon poppler-utils xvfb xauth fonts-dejavu-core
            qt6-translations-l10n zbar-tools libzbar-dev)
run_extra=(fonts-dejavu-core qt6-qpa-plugins qt6-translations-l10n)
# dpkg-shlibdeps (dpkg-dev) and file find the package's dependencies for CPack.
package_extra=(dpkg-dev file lintian appstream)

wanted=("${build[@]}")
for what in "$@"; do
  case "$what" in
    build) ;;
    test) wanted+=("${test_extra[@]}") ;;
    run) wanted+=("${run_extra[@]}") ;;
    package) wanted+=("${package_extra[@]}") ;;
    *) echo "unknown set: $what" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
