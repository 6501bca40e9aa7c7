// Sums up the rounds of compare.sh: medians of ours, of the floor ratio and of the peer.
'use strict';

const fs = require('fs');
const path = require('path');

const dir = process.argv[2];
const files = (prefix) => fs.readdirSync(dir).filter((f) => f.startsWith(prefix)).sort();
const read = (f) => JSON.parse(fs.readFileSync(path.join(dir, f), 'utf8'));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const fixed = (value, digits = 0) => value.toFixed(digits);

const ours = [];
const ratios = [];
for (const f of files('ours-')) {
  for (const run of read(f).benchmarks) {
    const ms = run.time_unit === 'ms' ? run.real_time : NaN;
    if (run.name.startsWith('BM_IssueVouchersToFile/')) ours.push(ms);
    if (run.name.startsWith('BM_VouchersOverFloor/')) ratios.push(run.ratio);
  }
}
const peerSame = files('peer-same-').map((f) => read(f).median_ms);
const peerEach = files('peer-each-').map((f) => read(f).median_ms);

const lines = [
  ['ours, 1,000 vouchers (ms)', ours],
  ['ours over the floor, interleaved', ratios, 2],
  ['peer, FILE.TXT emptied per voucher (ms)', peerSame],
  ['peer, a file per voucher (ms)', peerEach],
];
for (const [what, values, digits] of lines)
  console.log(`${what.padEnd(42)} median ${fixed(median(values), digits)}   runs ${values
    .map((v) => fixed(v, digits)).join(' ')}`);
const ourMedian = median(ours);
console.log(`${'ours over the floor (target <= 1.5)'.padEnd(42)} ${fixed(median(ratios), 2)}`);
console.log(`${'ours over the peer, same file (target <= 0.8)'.padEnd(42)} ${fixed(
  ourMedian / median(peerSame), 2)}`);
console.log(`${'ours over the peer, a file each'.padEnd(42)} ${fixed(
  ourMedian / median(peerEach), 2)}`);
