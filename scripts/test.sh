#!/usr/bin/env bash
# Builds everything and runs the whole test suite under ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFICHAS_TESTS=ON ${FICHAS_CMAKE_ARGS:-} >/dev/null
cmake --build build/test
cd build/test
ctest --output-on-failure --timeout 300 -j2 "$@"
