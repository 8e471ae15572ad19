// Times the main job (El Centro, ductilities 1, 2, 4, 8, the verified search, one thread) in the
// WebAssembly program under node, the way the page's worker runs it: a fresh instance per run.
// Prints each run and the median, in milliseconds, for each program given.
//
//   node bench/web_main_job.mjs build/web/web/torvek.js [another/torvek.js ...]
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { runWasm } from "../web/tests/program.mjs";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const record = fs.readFileSync(path.join(root, "data/records/elcentro1940_ns_dt002.txt"));
const argv = ["spectrum", "el.txt", "-m", "1,2,4,8", "-q", "-o", "t.csv", "-j", "1"];
const runs = 5;
for (const program of process.argv.slice(2)) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const run = await runWasm(path.resolve(program), argv, { "el.txt": record }, ["t.csv"]);
    if (run.status !== 0) throw new Error(`${program}: exit ${run.status}`);
    times.push(run.milliseconds);
  }
  times.sort((a, b) => a - b);
  console.log(`${program}: ${times.map((t) => t.toFixed(0)).join(" ")} ms, median ${times[runs >> 1].toFixed(0)} ms`);
}
