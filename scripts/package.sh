#!/usr/bin/env bash
# Builds the Debian package fichas_<version>_<arch>.deb, checks it with lintian and prints
# its path as the last line. Install it with: apt-get install ./fichas_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build package
# The software centres read the metainfo; a warning there is a fault of the package.
appstreamcli validate --no-net --pedantic packaging/*.metainfo.xml >&2

build=build/package
# Debian's own hardening and optimisation flags, as a package built by its tools gets.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DFICHAS_PACKAGED=ON -DFICHAS_TESTS=OFF -DFICHAS_BENCH=OFF -DFICHAS_FUZZ=OFF \
  -DFICHAS_SANITIZE=OFF -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >&2
cmake --build "$build" >&2

rm -f "$build"/fichas_*.deb
(cd "$build" && cpack -G DEB) >&2
debs=("$build"/fichas_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package.sh: CPack made no single fichas_*.deb in $build" >&2
  exit 1
fi
deb=$(readlink -f "${debs[0]}")

# Warnings are shown; an error fails the package.
lintian --fail-on error "$deb" >&2
echo "$deb"
