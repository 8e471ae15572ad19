// The number conversions the WebAssembly build supplies itself (web/compat) against the host's C++
// library: the same probe program, built both ways, must print the same text.
//
// node charconv_test.mjs NATIVE_PROBE WASM_PROBE_JS
import { spawnSync } from "node:child_process";

import { firstDifference } from "./program.mjs";

const [nativeProbe, wasmProbe] = process.argv.slice(2);
const native = spawnSync(nativeProbe, [], { encoding: "buffer", maxBuffer: 1 << 28 });
const wasm = spawnSync(process.execPath, [wasmProbe], { encoding: "buffer", maxBuffer: 1 << 28 });
for (const [name, run] of [["native", native], ["wasm", wasm]]) {
  if (run.error || run.status !== 0) {
    console.error(`charconv_test: the ${name} probe failed: ${run.error || run.stderr.toString()}`);
    process.exit(1);
  }
}
const lines = native.stdout.toString().split("\n").length - 1;
if (lines < 1000) {
  console.error(`charconv_test: the probe printed only ${lines} lines`);
  process.exit(1);
}
if (!native.stdout.equals(wasm.stdout)) {
  console.log(`FAIL the conversions differ at ${firstDifference(wasm.stdout, native.stdout)}`);
  process.exit(1);
}
console.log(`ok   ${lines} lines of to_chars and from_chars results identical`);
