// The peer: node-thermal-printer prints the same vouchers as bench_vouchers, each voucher a
// print of its own into a file, and the time for all of them is reported.
//
//   node peer-vouchers.js --voucher=FILE [--count=1000] [--repetitions=1] [--dir=DIR]
//                         [--files=same|each]
//
// --voucher: one voucher's bytes as our driver writes them (bench_vouchers --write-voucher),
//   Windows-1252 lines ended by CR LF; its text lines are printed, its cut as the peer's cut.
// --files=same: every voucher to DIR/FILE.TXT, emptied at each print as our driver does it
//   (the default); --files=each: voucher N to DIR/voucher-N.txt.
// Prints one JSON line: {"count":..,"runs_ms":[..],"median_ms":..}.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { ThermalPrinter, PrinterTypes, CharacterSet } = require('node-thermal-printer');

function options() {
  const found = { count: '1000', repetitions: '1', files: 'same' };
  for (const arg of process.argv.slice(2)) {
    const match = /^--([a-z]+)=(.*)$/.exec(arg);
    if (!match) throw new Error(`unknown argument: ${arg}`);
    found[match[1]] = match[2];
  }
  if (!found.voucher) throw new Error('--voucher=FILE is required');
  return found;
}

// The voucher's printable lines; the trailing ESC m line is the cut.
function voucherLines(file) {
  const text = new TextDecoder('windows-1252').decode(fs.readFileSync(file));
  return text.split('\r\n').filter((line, i, all) => i < all.length - 1 && !line.includes('\x1b'));
}

async function run(lines, count, dir, each) {
  const target = (n) => path.join(dir, each ? `voucher-${n}.txt` : 'FILE.TXT');
  const start = process.hrtime.bigint();
  for (let n = 0; n < count; ++n) {
    const printer = new ThermalPrinter({
      type: PrinterTypes.EPSON,
      interface: target(n),
      characterSet: CharacterSet.WPC1252,
      width: 40,
    });
    for (const line of lines) printer.println(line);
    printer.partialCut();
    await printer.execute();
  }
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function main() {
  const opts = options();
  const lines = voucherLines(opts.voucher);
  const dir = opts.dir || fs.mkdtempSync(path.join(os.tmpdir(), 'peer-vouchers-'));
  const runs = [];
  for (let r = 0; r < Number(opts.repetitions); ++r)
    runs.push(await run(lines, Number(opts.count), dir, opts.files === 'each'));
  if (!opts.dir) fs.rmSync(dir, { recursive: true, force: true });
  const sorted = [...runs].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  console.log(JSON.stringify({ count: Number(opts.count), files: opts.files, runs_ms: runs,
                               median_ms: median }));
}

main().catch((error) => {
  console.error(String(error));
  process.exit(1);
});
