// The worker: one run of the torvek program, compiled to WebAssembly, on the files it is given.
// createTorvek (the program's module factory) is placed before this script in the same source.
// Each worker runs once and is then discarded, so every computation starts from a fresh program
// and cancelling is ending the worker.
"use strict";

self.onmessage = async (event) => {
  const { argv, files, outputs } = event.data;
  const stdout = [];
  const stderr = [];
  try {
    const program = await createTorvek({
      print: (line) => stdout.push(line),
      printErr: (line) => stderr.push(line),
      onProgress: (done, total) => self.postMessage({ type: "progress", done, total }),
    });
    program.FS.mkdir("/job");
    program.FS.chdir("/job");
    for (const file of files) {
      const slash = file.path.lastIndexOf("/");
      if (slash > 0) program.FS.mkdirTree(file.path.slice(0, slash));
      program.FS.writeFile(file.path, new Uint8Array(file.bytes));
    }
    const start = performance.now();
    const status = program.callMain(argv);
    const milliseconds = performance.now() - start;
    const written = {};
    const transfer = [];
    for (const name of outputs) {
      try {
        const bytes = program.FS.readFile(name);
        written[name] = bytes;
        transfer.push(bytes.buffer);
      } catch (error) {
        // Not written: the program has said why on stderr.
      }
    }
    self.postMessage({ type: "done", status, stdout, stderr, outputs: written, milliseconds }, transfer);
  } catch (error) {
    self.postMessage({ type: "failed", message: String(error && error.message ? error.message : error), stderr });
  }
};
