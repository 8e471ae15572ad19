// The worker: one run of the torvek program, compiled to WebAssembly, on the files it is given.
// createTorvek (the program's module factory) is placed before this script in the same source.
// Each worker runs once and is then discarded, so every computation starts from a fresh program
// and cancelling is ending the worker.
"use strict";

// The program is made ready (its WebAssembly compiled and instantiated, about 0.15 s) as soon as
// the worker starts, before it is given a job: the page keeps one such worker waiting, so that a
// click on Compute starts the computation at once.
const stdout = [];
const stderr = [];
const ready = createTorvek({
  print: (line) => stdout.push(line),
  printErr: (line) => stderr.push(line),
  onProgress: (done, total) => self.postMessage({ type: "progress", done, total }),
});

self.onmessage = async (event) => {
  const { argv, files, outputs } = event.data;
  try {
    const program = await ready;
    program.FS.mkdir("/job");
    program.FS.chdir("/job");
    // mkdirTree builds from the root whatever the working folder, so the paths are made absolute.
    for (const name of outputs) program.FS.mkdirTree(`/job/${name}`);
    for (const file of files) {
      const slash = file.path.lastIndexOf("/");
      if (slash > 0) program.FS.mkdirTree(`/job/${file.path.slice(0, slash)}`);
      program.FS.writeFile(file.path, new Uint8Array(file.bytes));
    }
    const start = performance.now();
    const status = program.callMain(argv);
    const milliseconds = performance.now() - start;
    const written = {};
    const transfer = [];
    // Every file the program wrote in the output folders, by its path ("out/table.csv"); a file
    // it did not write is not there, and the program has said why on stderr.
    const collect = (dir) => {
      for (const entry of program.FS.readdir(dir)) {
        if (entry === "." || entry === "..") continue;
        const path = `${dir}/${entry}`;
        if (program.FS.isDir(program.FS.stat(path).mode)) {
          collect(path);
        } else {
          const bytes = program.FS.readFile(path);
          written[path] = bytes;
          transfer.push(bytes.buffer);
        }
      }
    };
    for (const name of outputs) collect(name);
    self.postMessage({ type: "done", status, stdout, stderr, outputs: written, milliseconds }, transfer);
  } catch (error) {
    self.postMessage({ type: "failed", message: String(error && error.message ? error.message : error), stderr });
  }
};
