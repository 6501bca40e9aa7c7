#!/bin/sh
# Installs the peer library of the voucher comparison into bench/peer/node_modules, exactly
# the versions of package-lock.json.
set -eu
cd "$(dirname "$0")"
npm ci --no-audit --no-fund
