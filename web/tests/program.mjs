// Runs the WebAssembly build of the torvek program under node, the way the page's worker does:
// a fresh instance per run, the records written into its in-memory file system, the program's
// main() called with command-line arguments, the files it wrote read back.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";

const require = createRequire(import.meta.url);

export async function runWasm(programJs, argv, files, outputs) {
  const createTorvek = require(programJs);
  const stdout = [];
  const stderr = [];
  const progress = [];
  // Each instance hooks node's process events; they are taken off again after the run.
  const hooked = ["uncaughtException", "unhandledRejection"].map((e) => [e, process.listeners(e)]);
  const program = await createTorvek({
    print: (line) => stdout.push(line),
    printErr: (line) => stderr.push(line),
    onProgress: (done, total) => progress.push([done, total]),
  });
  program.FS.mkdir("/job");
  program.FS.chdir("/job");
  for (const [name, bytes] of Object.entries(files)) program.FS.writeFile(name, bytes);
  const start = performance.now();
  const status = program.callMain(argv);
  const milliseconds = performance.now() - start;
  const written = {};
  for (const name of outputs) {
    try {
      written[name] = Buffer.from(program.FS.readFile(name));
    } catch {
      written[name] = null;
    }
  }
  for (const [event, before] of hooked) {
    for (const listener of process.listeners(event)) {
      if (!before.includes(listener)) process.removeListener(event, listener);
    }
  }
  return { status, stdout, stderr, outputs: written, progress, milliseconds };
}

// The same run of the native program, in a temporary folder holding the same files under the
// same names, so that record names and messages come out alike.
export function runNative(cli, argv, files, outputs) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torvek-web-"));
  try {
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
    const start = performance.now();
    const run = spawnSync(path.resolve(cli), argv, { cwd: dir, encoding: "buffer" });
    const milliseconds = performance.now() - start;
    if (run.error) throw run.error;
    const written = {};
    for (const name of outputs) {
      const file = path.join(dir, name);
      written[name] = fs.existsSync(file) ? fs.readFileSync(file) : null;
    }
    const lines = (buffer) => buffer.toString("utf8").split("\n").filter((l) => l !== "");
    return { status: run.status, stdout: lines(run.stdout), stderr: lines(run.stderr), outputs: written, milliseconds };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The first line where two outputs differ, for a failure message worth reading.
export function firstDifference(a, b) {
  const la = a.toString("utf8").split("\n");
  const lb = b.toString("utf8").split("\n");
  for (let i = 0; i < Math.max(la.length, lb.length); ++i) {
    if (la[i] !== lb[i]) return `line ${i + 1}:\n  wasm:   ${la[i]}\n  native: ${lb[i]}`;
  }
  return "same lines, different bytes (line endings?)";
}

// A native run that writes into a folder (`out/`, as the page's runs do): every file in it comes
// back, by its path ("out/table.csv"), whatever the run chose to write there.
export function runNativeInto(cli, argv, files, folder) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torvek-web-"));
  try {
    for (const [name, bytes] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });  // input/NAME
      fs.writeFileSync(path.join(dir, name), bytes);
    }
    fs.mkdirSync(path.join(dir, folder), { recursive: true });
    const start = performance.now();
    const run = spawnSync(path.resolve(cli), argv, { cwd: dir, encoding: "buffer" });
    const milliseconds = performance.now() - start;
    if (run.error) throw run.error;
    const written = {};
    const collect = (relative) => {
      for (const entry of fs.readdirSync(path.join(dir, relative), { withFileTypes: true })) {
        const name = `${relative}/${entry.name}`;
        if (entry.isDirectory()) collect(name);
        else written[name] = fs.readFileSync(path.join(dir, name));
      }
    };
    collect(folder);
    const lines = (buffer) => buffer.toString("utf8").split("\n").filter((l) => l !== "");
    return { status: run.status, stdout: lines(run.stdout), stderr: lines(run.stderr), outputs: written, milliseconds };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
