// The page: collects the records and options, runs the torvek program in Web Workers and shows
// what it wrote. The program is the command line itself (compiled to WebAssembly), given the
// same arguments a user would type, so the table, the plot and the messages are its own; this
// script only lays them out. TORVEK_WORKER_SOURCE (the worker's script with the program in it) is
// defined before this script when the page is assembled.
"use strict";

const workerUrl = URL.createObjectURL(new Blob([TORVEK_WORKER_SOURCE], { type: "text/javascript" }));
const $ = (selector) => document.querySelector(selector);

// ---------------------------------------------------------------------------------------------
// Running the program

class Cancelled extends Error {}

// One run of the program in a fresh worker. `files` are {path, bytes}; `outputs` the folders to
// read back after the run. cancel() ends the worker at once, wherever the computation is.
// Workers started ahead of the next job (their programs compile while the user fills the form):
// taken by the next run, and made again once the page is idle.
let spares = [];

// How many workers share one spectrum: one per core the browser reports, at most 4 (each holds
// its own copy of the record and the program), or `?workers=N` in the page's address.
const SHARING = (() => {
  const asked = Number(new URLSearchParams(location.search).get("workers"));
  const cores = Number.isInteger(asked) && asked >= 1 ? asked : navigator.hardwareConcurrency || 1;
  return Math.max(1, Math.min(cores, 4));
})();

function prepareWorkers(count) {
  while (spares.length < count) spares.push(new Worker(workerUrl, { name: "torvek" }));
}

function takeWorker() {
  return spares.pop() || new Worker(workerUrl, { name: "torvek" });
}

function runProgram(argv, files, outputs, onProgress, worker = takeWorker()) {
  let cancel;
  const result = new Promise((resolve, reject) => {
    cancel = () => {
      worker.terminate();
      reject(new Cancelled("cancelled"));
    };
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.type === "progress") {
        if (onProgress) onProgress(message.done, message.total);
        return;
      }
      worker.terminate();
      if (message.type === "done") resolve(message);
      else reject(new Error(message.message));
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || "the worker failed"));
    };
  });
  worker.postMessage({ argv, files, outputs });
  return { result, cancel: () => cancel() };
}

// The outputs of `argv` (a verified spectrum run) computed by `count` workers side by side: each
// runs the command with --part K/N, searching one share of the periods, and writes its part file;
// one more worker runs the command with --merge of the parts, which writes every output from them
// with the program's own writers, so the files are those one run writes, byte for byte. Any part
// that writes nothing (a record that cannot be read at all, a bad option) sends the job to one
// plain run, whose messages are then the program's own.
function runShared(argv, files, count, onProgress) {
  const workers = Array.from({ length: count + 1 }, () => takeWorker());
  const runs = [];
  let cancelled = false;
  const partArgv = [];
  // The outputs, and the options that only shape the plot, are the merge's alone.
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === "-o" || argv[i] === "--plot-y" ||
        (argv[i].startsWith("--") && argv[i + 1] && argv[i + 1].startsWith("out/"))) {
      ++i;
    } else if (argv[i] !== "--log-x" && argv[i] !== "--log-y") {
      partArgv.push(argv[i]);
    }
  }
  const shares = Array.from({ length: count }, () => ({ done: 0, total: 0 }));
  const report = () => {
    if (!onProgress) return;
    onProgress(shares.reduce((n, s) => n + s.done, 0), shares.reduce((n, s) => n + s.total, 0));
  };
  const result = (async () => {
    const parts = await Promise.all(shares.map((share, k) => {
      const name = `parts/${k + 1}.json`;
      const run = runProgram([...partArgv, "--part", `${k + 1}/${count}`, "--part-file", name], files, ["parts"],
                             (done, total) => { share.done = done; share.total = total; report(); }, workers[k]);
      runs.push(run);
      return run.result.then((message) => message.outputs[name]);
    }));
    if (cancelled) throw new Cancelled("cancelled");
    if (parts.some((bytes) => !bytes)) {
      workers[count].terminate();
      const single = runProgram(argv, files, ["out"], onProgress);
      runs.push(single);
      return single.result;
    }
    const partFiles = parts.map((bytes, k) => ({ path: `parts/${k + 1}.json`, bytes }));
    const merge = runProgram([...argv, "--merge", partFiles.map((f) => f.path).join(",")],
                             [...files, ...partFiles], ["out"], null, workers[count]);
    runs.push(merge);
    return merge.result;
  })();
  const cancel = () => {
    cancelled = true;
    for (const worker of workers) worker.terminate();
    for (const run of runs) run.cancel();
  };
  return { result, cancel };
}

// A spectrum by the verified search is shared between workers; every other job is one run.
function sharedJob(argv) {
  if (argv[0] !== "spectrum" || SHARING < 2) return false;
  const search = argv.indexOf("--search");
  return search < 0 || argv[search + 1] === "verified";
}

// ---------------------------------------------------------------------------------------------
// Commands and options: the page offers each command's own options, read from `torvek COMMAND
// --help-json`, with the program's defaults. Nothing here lists options: an option a command gains
// appears on the page by itself. The page decides only how each kind of option is given:
//   - the positional argument is the chosen records;
//   - an option naming a file the program writes (its type FILE.ext|..., or -o) is written by the
//     page into out/ under a name of its own and offered as a download: -o as a table (CSV, and
//     JSON too when -o may be repeated, from the same run), the others as "also write" boxes;
//   - -j, --format and --quiet are the page's own business (one thread per worker; the format by
//     the file's extension; the messages are always shown), and so are --part, --part-file and
//     --merge (the page shares a spectrum between its workers with them);
//   - an option whose value names an input file (its "reads" in --help-json: --suite, --target,
//     --periods @FILE) is a text field with a file button beside it: the file chosen is written
//     into the program's file system with the records and the field names it (@NAME where the
//     option takes @FILE). A list of records (--suite) names the chosen records itself, so with
//     one the records are written but not named on the command line;
//   - every other option is a field: a flag a box, a list of names a menu, the rest a text field;
//     the options the record reading and processing share (those `torvek process` has too) go
//     under "More options".

const COMMANDS = ["spectrum", "elastic", "ductility", "response", "measures", "process", "scale",
                  "collapse"];
const PAGE_OPTIONS = new Set(["jobs", "format", "quiet", "part", "part-file", "merge"]);
const INITIAL = { spectrum: { ductility: "1,2,4,8" } };  // a first job that runs as it stands

function isOutput(option) {
  return option.name === "output" || /^FILE\.[a-z]+(\|FILE\.[a-z]+)*$/.test(option.type);
}

// The program's description of a command's options (torvek COMMAND --help-json).
function parseOptions(text) {
  return JSON.parse(text).options.map((o) => ({
    name: o.name, kind: o.kind, type: o.type, fallback: o.default, choices: o.choices,
    required: o.required, description: o.help, flag: o.kind === "flag", reads: o.reads || null,
  }));
}

function fieldId(name) {
  return `opt-${name}`;
}

function makeField(option, initial) {
  const wrap = document.createElement("div");
  wrap.className = "field";
  const label = document.createElement("label");
  const id = fieldId(option.name);
  label.htmlFor = id;
  label.textContent = option.flag || isOutput(option) ? `--${option.name}` : `--${option.name} ${option.type}`;
  let input;
  if (option.flag || isOutput(option)) {
    input = document.createElement("input");
    input.type = "checkbox";
    input.checked = isOutput(option) && /svg/.test(option.type);  // plots drawn unless unticked
    label.prepend(input, " ");
    wrap.append(label);
  } else if (option.choices) {
    input = document.createElement("select");
    if (!option.fallback) input.append(new Option("(program default)", ""));
    for (const choice of option.choices) input.append(new Option(choice, choice));
    input.value = option.fallback;
    wrap.append(label, input);
  } else {
    input = document.createElement("input");
    input.type = "text";
    input.value = option.fallback || initial || "";
    input.spellcheck = false;
    if (option.required) input.required = true;
    wrap.append(label, input);
    if (option.reads) wrap.append(inputFileButton(option, input));
  }
  input.id = id;
  input.name = option.name;
  input.dataset.option = option.name;
  const help = document.createElement("span");
  help.className = "help";
  help.id = `${id}-help`;
  help.textContent = option.description;
  input.setAttribute("aria-describedby", help.id);
  wrap.append(help);
  return wrap;
}

// The input files chosen for the options that read one: option name -> {file, path}. The field
// names the file by `path` (in the program's file system); a field edited away from it drops it.
let inputFiles = new Map();

// Where an option's input file goes: a list of records beside the records (its relative names are
// taken against its own folder), any other file in a folder of its own, clear of the records.
function inputPath(option, file) {
  return option.reads === "record-list" ? file.name : `input/${file.name}`;
}

function inputValue(option, path) {
  return option.reads === "at-file" ? `@${path}` : path;
}

function inputFileButton(option, field) {
  const label = document.createElement("label");
  label.className = "input-file";
  const button = document.createElement("input");
  button.type = "file";
  button.id = `${fieldId(option.name)}-file`;
  button.dataset.inputFor = option.name;
  label.append(button, ` a file for --${option.name}`);
  button.addEventListener("change", () => {
    const file = button.files && button.files[0];
    if (!file) {
      inputFiles.delete(option.name);
      return;
    }
    const path = inputPath(option, file);
    inputFiles.set(option.name, { file, path });
    field.value = inputValue(option, path);
    updateButtons();
  });
  field.addEventListener("input", () => updateButtons());
  return label;
}

// The input files the fields still name, each once.
function chosenInputs() {
  const out = [];
  for (const [name, { file, path }] of inputFiles) {
    const option = (described.get(command) || []).find((o) => o.name === name);
    const field = document.getElementById(fieldId(name));
    if (option && field && field.value.trim() === inputValue(option, path)) out.push({ name, file, path, option });
  }
  return out;
}

// Whether the records come through a list of records (--suite LIST) rather than the command line.
function recordsByList() {
  return chosenInputs().some((i) => i.option.reads === "record-list");
}

const described = new Map();  // command -> its options
let readingOptions = new Set();  // the options every reading of records shares (process has them)
let command = "spectrum";

function buildFields() {
  const options = described.get(command) || [];
  inputFiles = new Map();
  $("#fields").replaceChildren();
  $("#more-fields").replaceChildren();
  $("#outputs").replaceChildren();
  for (const option of options) {
    if (option.kind === "positional" || PAGE_OPTIONS.has(option.name) || option.name === "output") continue;
    const element = makeField(option, (INITIAL[command] || {})[option.name]);
    if (isOutput(option)) $("#outputs").append(element);
    else if (readingOptions.has(option.name) && command !== "process") $("#more-fields").append(element);
    else $("#fields").append(element);
  }
}

// The file each output option is written to, in out/: its first extension.
function outputName(option) {
  const ext = option.type.match(/FILE\.([a-z]+)/);
  return `out/${option.name}.${ext ? ext[1] : "csv"}`;
}

// The command line for the chosen command: the records, every field the user filled in, and the
// outputs. An empty field, or one at the program's default, is left to the program.
function commandArguments(paths) {
  const options = described.get(command);
  const args = [command];
  const positional = options.find((o) => o.kind === "positional");
  if (positional && !recordsByList()) args.push(...paths);
  for (const option of options) {
    if (option.kind === "positional" || PAGE_OPTIONS.has(option.name)) continue;
    if (option.name === "output") {
      if (option.type === "DIR") args.push("-o", "out/records");
      else if (option.kind === "list") args.push("-o", "out/table.csv", "-o", "out/table.json");
      else args.push("-o", "out/table.csv");
      continue;
    }
    const input = document.getElementById(fieldId(option.name));
    if (!input) continue;
    if (isOutput(option)) {
      if (input.checked) args.push(`--${option.name}`, outputName(option));
    } else if (input.type === "checkbox") {
      if (input.checked) args.push(`--${option.name}`);
    } else if (input.value.trim() !== "" && input.value.trim() !== option.fallback) {
      // A field left at the program's default is left out: the run is the same, the command line
      // shorter, and an option that only applies with another (--angle-step with --pair) is not
      // given alone.
      args.push(`--${option.name}`, input.value.trim());
    }
  }
  if (options.some((o) => o.name === "jobs")) args.push("-j", "1");  // the worker's only thread
  return args;
}

// ---------------------------------------------------------------------------------------------
// Records

let chosen = [];  // File objects

function setFiles(files) {
  chosen = Array.from(files);
  const list = $("#file-list");
  list.replaceChildren();
  for (const file of chosen) {
    const item = document.createElement("li");
    const size = file.size < 1024 ? `${file.size} bytes` : `${(file.size / 1024).toFixed(1)} kB`;
    item.textContent = `${file.name} (${size})`;
    list.append(item);
  }
  updateButtons();
}

// Each file keeps its own name, so the table's record column and the messages name it as the
// user knows it; files of the same name from different folders go in numbered folders.
async function recordFiles() {
  const seen = new Map();
  const out = [];
  for (const file of chosen) {
    const count = (seen.get(file.name) || 0) + 1;
    seen.set(file.name, count);
    const path = count === 1 ? file.name : `${count}/${file.name}`;
    out.push({ path, bytes: await file.arrayBuffer() });
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Results

// RFC 4180 fields: quoted fields may hold commas, quotes (doubled) and line breaks.
function parseCsv(text) {
  const rows = [];
  let row = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; ++i; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") { row.push(field); field = ""; }
    else if (c === "\n" || c === "\r") {
      if (c === "\r" && text[i + 1] === "\n") ++i;
      row.push(field); rows.push(row); row = []; field = "";
    } else field += c;
  }
  if (field !== "" || row.length) { row.push(field); rows.push(row); }
  return rows;
}

const TABLE_ROWS_SHOWN = 5000;

// A number as the page shows it: 6 significant digits (the downloads keep every digit, which the
// program prints so that they read back to the same double). Text cells stay as they are.
const NUMBER = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;
function shownCell(value) {
  if (!NUMBER.test(value)) return value;
  const x = Number(value);
  return Number.isFinite(x) ? String(Number(x.toPrecision(6))) : value;
}

function showTable(csvText) {
  const rows = parseCsv(csvText);
  const [header, ...body] = rows;
  const head = document.createElement("tr");
  for (const name of header || []) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = name;
    head.append(th);
  }
  $("#table thead").replaceChildren(head);
  const fragment = document.createDocumentFragment();
  for (const values of body.slice(0, TABLE_ROWS_SHOWN)) {
    const tr = document.createElement("tr");
    for (const value of values) {
      const td = document.createElement("td");
      td.textContent = shownCell(value);
      if (td.textContent !== value) td.title = value;
      tr.append(td);
    }
    fragment.append(tr);
  }
  $("#table tbody").replaceChildren(fragment);
  $("#table-caption").textContent = body.length > TABLE_ROWS_SHOWN
    ? `The first ${TABLE_ROWS_SHOWN} of ${body.length} rows; the downloads hold them all.`
    : `${body.length} rows, as in the CSV download (shown to 6 significant digits).`;
}

function showPlot(svgText, what) {
  const figure = $("#plot");
  if (!svgText) return;
  const doc = new DOMParser().parseFromString(svgText, "image/svg+xml");
  const svg = doc.documentElement;
  if (svg.nodeName !== "svg") return;
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", `The ${what} the program drew`);
  svg.dataset.output = what;
  figure.append(document.importNode(svg, true));
}

function showMessages(lines) {
  const errors = $("#errors");
  const notes = $("#notes");
  for (const raw of lines) {
    if (raw.trim() === "") continue;
    const line = raw.replace(/^torvek: /, "");
    const item = document.createElement("li");
    item.textContent = line;
    (line.startsWith("note: ") ? notes : errors).append(item);
  }
}

function clearResults() {
  $("#errors").replaceChildren();
  $("#notes").replaceChildren();
  $("#results").hidden = true;
  $("#plot").replaceChildren();
  $("#table thead").replaceChildren();
  $("#table tbody").replaceChildren();
  $("#table-caption").textContent = "";
  $("#downloads").replaceChildren();
  $("#command-line").textContent = "";
  downloads = {};
}

let downloads = {};  // kind -> {bytes, name, type}

const TYPES = { csv: "text/csv", json: "application/json", svg: "image/svg+xml", txt: "text/plain" };

// A download button for one file the program wrote: download-csv and download-json for the table,
// download-NAME for the file of --NAME, download-FILE for a file of a written folder.
function offerDownload(kind, bytes, name, path) {
  const ext = name.slice(name.lastIndexOf(".") + 1);
  downloads[kind] = { bytes, name, type: TYPES[ext] || "application/octet-stream" };
  const button = document.createElement("button");
  button.type = "button";
  button.id = `download-${kind}`;
  button.dataset.path = path;
  button.textContent = `Download ${name}`;
  button.addEventListener("click", () => download(kind));
  $("#downloads").append(button);
}

function download(kind) {
  const file = downloads[kind];
  if (!file) return;
  const url = URL.createObjectURL(new Blob([file.bytes], { type: file.type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = file.name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ---------------------------------------------------------------------------------------------
// Computing

let running = null;  // {cancel}

function updateButtons() {
  const haveRecords = chosen.length > 0 || recordsByList();
  $("#compute").disabled = running !== null || !haveRecords || !described.has(command);
  $("#cancel").disabled = running === null;
}

function baseName() {
  if (chosen.length !== 1) return command;
  const name = chosen[0].name;
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

// The download name and button of a file the program wrote under out/.
function describeOutput(path) {
  const rest = path.slice("out/".length);
  const ext = rest.slice(rest.lastIndexOf(".") + 1);
  if (rest.startsWith("table.")) return { kind: ext, name: `${baseName()}.${ext}` };
  if (rest.startsWith("records/")) return { kind: rest.slice(8).replace(/[^A-Za-z0-9_-]/g, "_"), name: rest.slice(8) };
  const option = rest.slice(0, rest.lastIndexOf("."));
  return { kind: option, name: `${baseName()}_${option}.${ext}` };
}

async function compute() {
  clearResults();
  // Said at once, before the records are read, so that the page never shows the last run's status
  // while this one starts.
  $("#status").textContent = "Computing…";
  const progress = $("#progress");
  progress.value = 0;
  const files = await recordFiles();
  const paths = files.map((f) => f.path);
  // The options' input files, beside the records; a record of the same name gives way to the list
  // of records (which names it), any other input sits in input/ and meets no record.
  for (const { file, path } of chosenInputs()) {
    const bytes = await file.arrayBuffer();
    const same = files.findIndex((f) => f.path === path);
    if (same >= 0) files.splice(same, 1, { path, bytes });
    else files.push({ path, bytes });
  }

  // One run writes every output (the table as CSV and JSON, the plots, the summary) from the
  // same result, exactly as `torvek COMMAND ... -o table.csv -o table.json --plot plot.svg` does.
  const argv = commandArguments(paths);
  const shell = (arg) => (/^[A-Za-z0-9_./:,=@+-]+$/.test(arg) ? arg : `'${arg.replace(/'/g, "'\\''")}'`);
  $("#command-line").textContent = ["torvek", ...argv].map(shell).join(" ");
  $("#command-line").dataset.argv = JSON.stringify(argv);
  const started = performance.now();
  const onProgress = (done, total) => {
    progress.max = Math.max(total, 1);
    progress.value = done;
    $("#status").textContent = `Computing: ${done} of ${total}`;
  };
  const run1 = sharedJob(argv) ? runShared(argv, files, SHARING, onProgress)
                               : runProgram(argv, files, ["out"], onProgress);
  running = { cancel: () => run1.cancel() };
  updateButtons();

  try {
    const run = await run1.result;
    // From the click to the files, whatever the number of workers.
    const milliseconds = performance.now() - started;
    showMessages(run.stderr);
    const written = Object.keys(run.outputs).sort();
    if (written.length) {
      const seconds = (milliseconds / 1000).toFixed(2);
      for (const path of written) {
        const { kind, name } = describeOutput(path);
        offerDownload(kind, run.outputs[path], name, path);
        if (path.endsWith(".svg")) showPlot(new TextDecoder().decode(run.outputs[path]), kind);
      }
      const table = run.outputs["out/table.csv"];
      if (table) showTable(new TextDecoder().decode(table));
      $("#results").hidden = false;
      $("#status").textContent = run.status === 0
        ? `Done in ${seconds} s.`
        : `Done in ${seconds} s; some records or results failed (see the messages), the files hold the rest.`;
      $("#status").dataset.milliseconds = String(milliseconds);
      $("#status").dataset.workers = String(sharedJob(argv) ? SHARING : 1);
    } else {
      progress.value = 0;
      $("#status").textContent = "Nothing computed (see the messages above).";
    }
  } catch (error) {
    progress.value = 0;
    if (error instanceof Cancelled) {
      $("#status").textContent = "Cancelled.";
    } else {
      $("#status").textContent = `The computation failed: ${error.message}`;
    }
  } finally {
    running = null;
    updateButtons();
    prepareWorkers(SHARING > 1 ? SHARING + 1 : 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Wiring

function wire() {
  $("#records").addEventListener("change", (event) => setFiles(event.target.files));
  const zone = $("#dropzone");
  for (const type of ["dragenter", "dragover"]) {
    zone.addEventListener(type, (event) => { event.preventDefault(); zone.classList.add("over"); });
  }
  for (const type of ["dragleave", "drop"]) {
    zone.addEventListener(type, () => zone.classList.remove("over"));
  }
  zone.addEventListener("drop", (event) => {
    event.preventDefault();
    if (event.dataTransfer && event.dataTransfer.files.length) setFiles(event.dataTransfer.files);
  });
  // A file dropped beside the zone must not make the browser leave the page to show it.
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => event.preventDefault());

  $("#job").addEventListener("submit", (event) => {
    event.preventDefault();
    if (!running) compute();
  });
  $("#cancel").addEventListener("click", () => { if (running) running.cancel(); });
  $("#command").addEventListener("change", (event) => {
    command = event.target.value;
    buildFields();
    updateButtons();
  });
}

async function start() {
  wire();
  try {
    // Each command's own description, read once from the program, side by side.
    const runs = COMMANDS.map((name) => runProgram([name, "--help-json"], [], []).result);
    const texts = await Promise.all(runs);
    COMMANDS.forEach((name, i) => described.set(name, parseOptions(texts[i].stdout.join("\n"))));
    readingOptions = new Set(described.get("process").map((o) => o.name));
    const menu = $("#command");
    for (const name of COMMANDS) menu.append(new Option(name, name));
    menu.value = command;
    buildFields();
    prepareWorkers(SHARING > 1 ? SHARING + 1 : 1);
    $("#status").textContent = "Ready: choose one or more records.";
  } catch (error) {
    $("#status").textContent = `The program could not be started: ${error.message}`;
  }
  updateButtons();
}

start();
