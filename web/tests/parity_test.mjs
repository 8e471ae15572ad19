// The WebAssembly program writes the same bytes as the native one: tables (CSV and JSON), plots,
// messages and exit status, record by record and option set by option set. The tables print
// every strength in the shortest form that reads back to the same double, so equal bytes mean
// equal bits.
//
// node parity_test.mjs PROGRAM_JS NATIVE_CLI RECORDS_DIR [all]
//   all: every bundled record (slow), as CSV; otherwise the cases below, as CSV and as JSON.
import fs from "node:fs";
import path from "node:path";

import { firstDifference, runNative, runWasm } from "./program.mjs";

const [programJs, nativeCli, recordsDir, scope] = process.argv.slice(2);
if (!recordsDir) {
  console.error("usage: node parity_test.mjs PROGRAM_JS NATIVE_CLI RECORDS_DIR [all]");
  process.exit(1);
}
for (const file of [programJs, nativeCli]) {
  if (!fs.existsSync(file)) {
    console.error(`parity_test: ${file} does not exist (build the release and web presets first)`);
    process.exit(1);
  }
}

const record = (name) => ({ [name]: fs.readFileSync(path.join(recordsDir, name)) });
const elcentro = "elcentro1940_ns_dt002.txt";

// Each case: the records, other files the arguments name, the arguments after the records'
// names, and what it exercises.
const cases = [
  { what: "the main job", files: record(elcentro), args: ["--ductility", "1,2,4,8", "--damping", "0.05"] },
  { what: "as sampled, undamped and damped, fractional ductilities", files: record(elcentro),
    args: ["--ductility", "1.5,3,6", "--damping", "0,0.02", "--nsub", "1"] },
  { what: "the literal reference engine", files: record(elcentro),
    args: ["--ductility", "2", "--nsub", "2", "--engine", "reference"] },
  { what: "a negative nsub (the same as 10) and a high ductility", files: record(elcentro),
    args: ["--ductility", "12", "--nsub", "-3"] },
  { what: "a PEER file in cm/s2 with its own header", files: record("elcentro1940_ns_rsn6_peer.txt"),
    args: ["--ductility", "1,4"] },
  { what: "a COSMOS V2 file", files: record("format_cosmos_v2c_alaska2018_akbmr_bnz.txt"),
    args: ["--ductility", "2", "--nsub", "1"] },
  { what: "two records, one unreadable (partial result, error with file and line)",
    files: { ...record(elcentro), "bad_record.txt": Buffer.from("0.00 0.1\n0.02 0.2\n0.04 abc\n") },
    args: ["--ductility", "2,4"] },
  { what: "the routine's search", files: record(elcentro), args: ["--ductility", "2,4", "--search", "routine"] },
  { what: "a log period grid (periods printed as short decimals)", files: record(elcentro),
    args: ["--ductility", "1,3", "--periods", "log:0.05:5:40", "--extras"] },
  { what: "a file of periods beyond 4 s", files: record(elcentro),
    support: { "grid.txt": Buffer.from("# periods\n0.2\n1.5\n6\n") },
    args: ["--ductility", "2", "--periods", "@grid.txt", "--nsub", "5"] },
  { what: "a usage error", files: record(elcentro), args: ["--ductility", "0,2"] },
];

if (scope === "all") {
  cases.length = 0;
  for (const name of fs.readdirSync(recordsDir).filter((n) => n.endsWith(".txt")).sort()) {
    cases.push({ what: name, files: record(name), args: ["--ductility", "1,2,8", "--damping", "0.05"] });
  }
}

// Every record once, as CSV with the plot; the cases above also as JSON.
const formats = [["csv", ["--plot", "plot.svg"]], ...(scope === "all" ? [] : [["json", []]])];
let failures = 0;
let wasmMs = 0;
let nativeMs = 0;
for (const c of cases) {
  const names = Object.keys(c.files);
  for (const [format, extra] of formats) {
    const out = `table.${format}`;
    const argv = ["spectrum", ...names, ...c.args, "-j", "1", "-o", out, ...extra];
    const outputs = [out, ...(extra.length ? ["plot.svg"] : [])];
    // Support files (a period grid) are written beside the records but not named as records.
    const written = { ...c.files, ...(c.support || {}) };
    const wasm = await runWasm(programJs, argv, written, outputs);
    const native = runNative(nativeCli, argv, written, outputs);
    wasmMs += wasm.milliseconds;
    nativeMs += native.milliseconds;
    const problems = [];
    if (wasm.status !== native.status) problems.push(`exit status ${wasm.status}, native ${native.status}`);
    if (wasm.stderr.join("\n") !== native.stderr.join("\n")) {
      problems.push(`messages differ:\n  wasm:   ${wasm.stderr.join(" | ")}\n  native: ${native.stderr.join(" | ")}`);
    }
    for (const name of outputs) {
      const a = wasm.outputs[name];
      const b = native.outputs[name];
      if ((a === null) !== (b === null)) problems.push(`${name}: written by only one of them`);
      else if (a !== null && !a.equals(b)) problems.push(`${name} differs at ${firstDifference(a, b)}`);
    }
    if (native.status === 0 && native.outputs[out] === null) problems.push("the native run wrote no table");
    const label = `${c.what} [${format}]`;
    if (problems.length) {
      ++failures;
      console.log(`FAIL ${label}\n  ${problems.join("\n  ")}`);
    } else {
      console.log(`ok   ${label} (exit ${native.status}; wasm ${wasm.milliseconds.toFixed(0)} ms, native ${native.milliseconds.toFixed(0)} ms)`);
    }
  }
}
const runs = cases.length * formats.length;
console.log(`${runs - failures} of ${runs} runs identical; wasm ${(wasmMs / 1000).toFixed(1)} s, native ${(nativeMs / 1000).toFixed(1)} s in all`);
process.exit(failures ? 1 : 0);
