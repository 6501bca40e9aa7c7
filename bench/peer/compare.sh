#!/bin/sh
# 1,000 vouchers to FILE.TXT: ours (bench_vouchers) against the per-voucher floor and against
# the peer library, node-thermal-printer. Ours and the peer run in turns, so that whatever
# else the machine does weighs on both alike; the medians are compared.
#
#   bench/peer/compare.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR is a Release build with the benchmarks (default build/bench):
#   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFICHAS_BENCH=ON -DFICHAS_TESTS=OFF
#   cmake --build build/bench --target bench_vouchers
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/bench}
rounds=${2:-5}
bench=$build/bench/app/bench_vouchers
if [ ! -x "$bench" ]; then
    echo "$bench is missing; build it first (see the head of $0)" >&2
    exit 1
fi
[ -d "$here/node_modules/node-thermal-printer" ] || "$here/setup.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-voucher="$work/voucher.txt"
i=1
while [ "$i" -le "$rounds" ]; do
    echo "round $i of $rounds" >&2
    "$bench" --benchmark_filter='^BM_(IssueVouchersToFile|VouchersOverFloor)/' \
        --benchmark_format=json >"$work/ours-$i.json"
    node "$here/peer-vouchers.js" --voucher="$work/voucher.txt" --files=same >"$work/peer-same-$i.json"
    node "$here/peer-vouchers.js" --voucher="$work/voucher.txt" --files=each >"$work/peer-each-$i.json"
    i=$((i + 1))
done
node "$here/summary.js" "$work"
