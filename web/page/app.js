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

// One run of the program in a fresh worker. `files` are {path, bytes}; `outputs` the files to
// read back after the run. cancel() ends the worker at once, wherever the computation is.
function runProgram(argv, files, outputs, onProgress) {
  const worker = new Worker(workerUrl, { name: "torvek" });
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

// ---------------------------------------------------------------------------------------------
// Options: the page offers the program's own options, read from its --help-json, with the
// program's defaults. An option the program does not have is not shown; one it gains appears here once it
// is listed below.

const FIELDS = [
  { name: "ductility", label: "Target ductilities μ", hint: "comma-separated; 1 adds the elastic strength and R", initial: "1,2,4,8" },
  { name: "damping", label: "Damping ratios ξ", hint: "fractions of critical, comma-separated" },
  { name: "nsub", label: "Sub-steps per sample interval", hint: "nsub; 1 integrates the record as sampled" },
  { name: "search", label: "Strength search" },
  { name: "periods", label: "Periods", hint: "empty: the program's default grid" },
  { name: "plot-y", label: "Plotted quantity", plot: true },
  { name: "log-x", label: "Logarithmic period axis", plot: true },
  { name: "log-y", label: "Logarithmic vertical axis", plot: true },
  { name: "tolerance", label: "Band around each ductility", more: true },
  { name: "extras", label: "Extra columns (energies, residual displacement, …)", more: true },
  { name: "units", label: "Unit of records that state none", more: true, hint: "empty: g, with a note" },
  { name: "input-format", label: "Record format", more: true },
  { name: "dt", label: "Sample interval of a one-column file (s)", more: true },
  { name: "column", label: "Acceleration column of a column file", more: true },
  { name: "engine", label: "Integration engine", more: true },
  { name: "model", label: "Spring law of the verified search", more: true },
  { name: "alpha", label: "Post-yield stiffness ratio α", more: true, hint: "every law but epp" },
  { name: "law-param", label: "Spring law parameters", more: true, hint: "name=value, comma-separated, e.g. cap_ductility=4,residual=0.2" },
  { name: "pdelta", label: "P-Delta stability coefficient θ", more: true, hint: "0 ≤ θ < 1, every law but epp" },
];

// The program's description of its options (torvek spectrum --help-json): for each, its kind
// (flag, value, list), the name of its value, its default, its choices and its help.
function parseOptions(text) {
  const options = new Map();
  for (const o of JSON.parse(text).options) {
    if (o.kind === "positional") continue;
    options.set(o.name, { type: o.type, fallback: o.default, choices: o.choices, flag: o.kind === "flag", description: o.help });
  }
  return options;
}

function makeField(field, option) {
  const wrap = document.createElement("div");
  wrap.className = "field";
  const label = document.createElement("label");
  label.htmlFor = field.name;
  label.textContent = field.label;
  let input;
  if (option.flag) {
    input = document.createElement("input");
    input.type = "checkbox";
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
    input.value = option.fallback || field.initial || "";
    input.spellcheck = false;
    wrap.append(label, input);
  }
  input.id = field.name;
  input.name = field.name;
  const help = document.createElement("span");
  help.className = "help";
  help.id = `${field.name}-help`;
  help.textContent = field.hint || option.description;
  input.setAttribute("aria-describedby", help.id);
  wrap.append(help);
  return wrap;
}

let offered = [];  // the FIELDS the program has

function buildFields(options) {
  offered = FIELDS.filter((field) => options.has(field.name));
  for (const field of offered) {
    const element = makeField(field, options.get(field.name));
    (field.more ? $("#more-fields") : $("#fields")).append(element);
  }
}

// The options as command-line arguments; an empty field is left to the program's default.
function optionArguments(includePlot) {
  const args = [];
  for (const field of offered) {
    if (field.plot && !includePlot) continue;
    const input = document.getElementById(field.name);
    if (input.type === "checkbox") {
      if (input.checked) args.push(`--${field.name}`);
    } else if (input.value.trim() !== "") {
      args.push(`--${field.name}`, input.value.trim());
    }
  }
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
      td.textContent = value;
      tr.append(td);
    }
    fragment.append(tr);
  }
  $("#table tbody").replaceChildren(fragment);
  $("#table-caption").textContent = body.length > TABLE_ROWS_SHOWN
    ? `The first ${TABLE_ROWS_SHOWN} of ${body.length} rows; the downloads hold them all.`
    : `${body.length} rows, as in the CSV download.`;
}

function showPlot(svgText) {
  const figure = $("#plot");
  figure.replaceChildren();
  if (!svgText) return;
  const doc = new DOMParser().parseFromString(svgText, "image/svg+xml");
  const svg = doc.documentElement;
  if (svg.nodeName !== "svg") return;
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", "Strength spectra against period, one curve per record, damping and ductility");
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
  downloads = {};
  for (const id of ["#download-csv", "#download-json", "#download-svg"]) $(id).disabled = true;
}

let downloads = {};  // kind -> {bytes, name, type}

function offerDownload(kind, bytes, name, type) {
  downloads[kind] = { bytes, name, type };
  $(`#download-${kind}`).disabled = false;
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
  $("#compute").disabled = running !== null || chosen.length === 0 || offered.length === 0;
  $("#cancel").disabled = running === null;
}

function baseName() {
  if (chosen.length !== 1) return "spectra";
  const name = chosen[0].name;
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

async function compute() {
  clearResults();
  const files = await recordFiles();
  const paths = files.map((f) => f.path);
  const progress = $("#progress");
  progress.value = 0;
  $("#status").textContent = "Computing…";

  // Two runs side by side, one writing the CSV table and the plot, one the JSON table: the same
  // program writes each exactly as `torvek spectrum -o FILE` does.
  const common = ["spectrum", ...paths];
  const jobs = ["-j", "1"];  // the worker is the program's only thread
  const csvRun = runProgram([...common, ...optionArguments(true), ...jobs, "-o", "table.csv", "--plot", "plot.svg"],
                            files, ["table.csv", "plot.svg"],
                            (done, total) => {
                              progress.max = Math.max(total, 1);
                              progress.value = done;
                              $("#status").textContent = `Computing: ${done} of ${total} spectra`;
                            });
  const jsonFiles = files.map((f) => ({ path: f.path, bytes: f.bytes.slice(0) }));
  const jsonRun = runProgram([...common, ...optionArguments(false), ...jobs, "-o", "table.json"],
                             jsonFiles, ["table.json"]);
  running = { cancel: () => { csvRun.cancel(); jsonRun.cancel(); } };
  updateButtons();

  jsonRun.result.then((run) => {
    if (run.outputs["table.json"]) {
      offerDownload("json", run.outputs["table.json"], `${baseName()}.json`, "application/json");
    }
  }, () => {});

  try {
    const run = await csvRun.result;
    showMessages(run.stderr);
    const csv = run.outputs["table.csv"];
    if (csv) {
      const seconds = (run.milliseconds / 1000).toFixed(2);
      offerDownload("csv", csv, `${baseName()}.csv`, "text/csv");
      if (run.outputs["plot.svg"]) {
        offerDownload("svg", run.outputs["plot.svg"], `${baseName()}.svg`, "image/svg+xml");
        showPlot(new TextDecoder().decode(run.outputs["plot.svg"]));
      }
      showTable(new TextDecoder().decode(csv));
      $("#results").hidden = false;
      $("#status").textContent = run.status === 0
        ? `Done in ${seconds} s.`
        : `Done in ${seconds} s; some records or spectra failed (see the messages), the table holds the rest.`;
      $("#status").dataset.milliseconds = String(run.milliseconds);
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
  $("#download-csv").addEventListener("click", () => download("csv"));
  $("#download-json").addEventListener("click", () => download("json"));
  $("#download-svg").addEventListener("click", () => download("svg"));
}

async function start() {
  wire();
  try {
    const described = await runProgram(["spectrum", "--help-json"], [], []).result;
    buildFields(parseOptions(described.stdout.join("\n")));
    $("#status").textContent = "Ready: choose one or more records.";
  } catch (error) {
    $("#status").textContent = `The program could not be started: ${error.message}`;
  }
  updateButtons();
}

start();
