// The page in a real browser: Debian's chromium, headless, driven by playwright-core. It checks
// that each command's form is the command's own --help-json; runs every command from the page (the
// main job with a bad file beside El Centro, both searches, every spring model, elastic spectra
// and a pair, ductility, a response history, intensity measures, processing, scaling, a summary)
// and checks that every download is byte for byte what the native program writes for the command
// line the page shows; that the bad file's error names the file and the line; that the table shows
// 6 significant digits; that nothing left the page; and that cancelling ends the workers.
//
// node page_test.mjs PAGE_HTML NATIVE_CLI RECORDS_DIR [SCREENSHOT.png]
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { firstDifference, runNative, runNativeInto } from "./program.mjs";

let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  console.error("page_test: playwright-core is not installed; run `npm ci` in web/tests");
  process.exit(1);
}

const [pageHtml, nativeCli, recordsDir, screenshot] = process.argv.slice(2);
if (!recordsDir) {
  console.error("usage: node page_test.mjs PAGE_HTML NATIVE_CLI RECORDS_DIR [SCREENSHOT.png]");
  process.exit(1);
}

function findOnPath(names) {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}
const executablePath = findOnPath(["chromium", "chromium-browser"]);
if (!executablePath) {
  console.error("page_test: no chromium on PATH (Debian package chromium; scripts/install-deps.sh --all)");
  process.exit(1);
}

const elcentroName = "elcentro1940_ns_dt002.txt";
const badName = "bad_record.txt";
const pairNames = ["chinohills2008_rsn8883_090.txt", "chinohills2008_rsn8883_360.txt"];
const files = {
  [elcentroName]: fs.readFileSync(path.join(recordsDir, elcentroName)),
  [badName]: Buffer.from("0.00 0.1\n0.02 0.2\n0.04 abc\n"),
};
for (const name of pairNames) files[name] = fs.readFileSync(path.join(recordsDir, name));
// Input files the options read: a suite list naming two of the records, a period grid for
// --periods @FILE and a target spectrum table for scale --target.
const inputs = {
  "suite.csv": Buffer.from(`file,scale\n${elcentroName},1\n${pairNames[0]},2\n`),
  "periods.txt": Buffer.from("# periods (s)\n0.2\n0.5\n1\n2\n"),
  "target.txt": Buffer.from("0.1 0.8\n0.5 1.0\n1.0 0.6\n3.0 0.2\n"),
};
const COMMANDS = ["spectrum", "elastic", "ductility", "response", "measures", "process", "scale"];
const PAGE_OPTIONS = new Set(["jobs", "format", "quiet", "output", "part", "part-file", "merge"]);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "torvek-page-"));
for (const [name, bytes] of Object.entries({ ...files, ...inputs })) fs.writeFileSync(path.join(work, name), bytes);

const browser = await chromium.launch({
  executablePath,
  headless: true,
  args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
const pageUrl = pathToFileURL(path.resolve(pageHtml)).href;
const requests = [];
let failures = 0;

async function check(what, body) {
  try {
    await body();
    console.log(`ok   ${what}`);
  } catch (error) {
    ++failures;
    console.log(`FAIL ${what}\n  ${String(error.stack || error).split("\n").join("\n  ")}`);
  }
}

try {
  // A laptop's screen.
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1366, height: 800 } });
  context.on("request", (request) => requests.push(request.url()));
  const page = await context.newPage();
  const mainPage = page;
  page.on("request", (request) => requests.push(request.url()));
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(String(error)));
  const workers = [];
  page.on("worker", (worker) => {
    const entry = { worker, closed: false };
    worker.on("close", () => { entry.closed = true; });
    workers.push(entry);
  });

  await page.goto(pageUrl);
  await page.waitForFunction(() => document.querySelector("#status").textContent.startsWith("Ready"), null,
                             { timeout: 60000 });

  await check("every input has a label, the layout fits a laptop's width", async () => {
    const unlabelled = await page.$$eval("input, select", (inputs) =>
      inputs.filter((i) => i.labels === null || i.labels.length === 0).map((i) => i.id || i.name));
    assert.deepEqual(unlabelled, []);
    for (const id of ["#records", "#command", "#opt-ductility", "#opt-damping", "#opt-nsub", "#compute", "#progress", "#errors"]) {
      assert.ok(await page.$(id), `${id} is on the page`);
    }
    assert.equal(await page.inputValue("#opt-damping"), "0.05", "the program's default damping");
    assert.equal(await page.inputValue("#opt-nsub"), "10", "the program's default nsub");
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} px wider than the window`);
  });

  await check("each command's form is built from its own --help-json: choices, defaults, flags, outputs", async () => {
    for (const command of COMMANDS) {
      await page.selectOption("#command", command);
      const described = JSON.parse(runNative(nativeCli, [command, "--help-json"], {}, []).stdout.join("\n"));
      const fields = await page.$$eval("#fields [data-option], #more-fields [data-option], #outputs [data-option]",
        (inputs) => inputs.map((i) => ({ name: i.dataset.option, tag: i.tagName, type: i.type, value: i.value,
                                         output: i.closest("#outputs") !== null,
                                         options: i.tagName === "SELECT" ? [...i.options].map((o) => o.value).filter((v) => v !== "") : null })));
      const offered = described.options.filter((o) => o.kind !== "positional" && !PAGE_OPTIONS.has(o.name));
      assert.deepEqual(fields.map((f) => f.name).sort(), offered.map((o) => o.name).sort(),
                       `${command}: a field for every option the program has, and no other`);
      const byName = new Map(offered.map((o) => [o.name, o]));
      for (const field of fields) {
        const option = byName.get(field.name);
        const what = `${command} --${field.name}`;
        if (field.output) {
          assert.ok(/^FILE\./.test(option.type), `${what} names a file the program writes`);
          assert.equal(field.type, "checkbox", `${what}: written or not`);
        } else if (option.kind === "flag") {
          assert.equal(field.type, "checkbox", `${what} is a flag`);
        } else if (option.choices) {
          assert.equal(field.tag, "SELECT", `${what} takes a name from a list`);
          assert.deepEqual(field.options, option.choices, `${what}: the program's choices`);
          assert.equal(field.value, option.default, `${what}: the program's default`);
        } else if (!(command === "spectrum" && field.name === "ductility")) {
          assert.equal(field.value, option.default, `${what}: the program's default`);
        }
      }
    }
    await page.selectOption("#command", "spectrum");
  });

  await check("cancel ends the computation's workers and leaves no result", async () => {
    await page.setInputFiles("#records", [path.join(work, elcentroName)]);
    await page.fill("#opt-ductility", "1,1.5,2,3,4,5,6,8");
    await page.fill("#opt-nsub", "40");
    await page.click("#compute");
    await page.waitForFunction(() => !document.querySelector("#cancel").disabled);
    await page.waitForTimeout(500);
    // The page keeps no spare worker while it computes: the live ones are the computation's.
    const started = workers.filter((w) => !w.closed);
    assert.ok(started.length >= 1, "the computation runs in a worker");
    await page.click("#cancel");
    await page.waitForFunction(() => document.querySelector("#status").textContent === "Cancelled.");
    const deadline = Date.now() + 5000;
    while (!started.every((w) => w.closed) && Date.now() < deadline) await page.waitForTimeout(50);
    assert.ok(started.every((w) => w.closed), "every worker of the computation has ended");
    await page.waitForTimeout(1000);
    assert.equal(await page.$eval("#progress", (p) => p.value), 0, "no progress after cancel");
    assert.equal(await page.$eval("#results", (r) => r.hidden), true, "no result shown");
    assert.equal(await page.$$eval("#downloads button", (b) => b.length), 0, "nothing to download");
  });

  // Runs one job from the page: the command, its records, the fields to fill (a value, true /
  // false for a box, or {file, path} for an input file chosen with the field's file button, which
  // the page writes at `path`), then Compute. Returns the command line the page ran, its
  // downloads by path, and the native program's run of that command line on the same files.
  async function runOnPage(command, records, fields, page = mainPage) {
    await page.selectOption("#command", command);
    await page.setInputFiles("#records", records.map((n) => path.join(work, n)));
    const inputFiles = {};
    for (const [name, value] of Object.entries(fields)) {
      const input = page.locator(`[id="opt-${name}"]`);
      if (value && value.file) {
        await page.setInputFiles(`[id="opt-${name}-file"]`, path.join(work, value.file));
        inputFiles[value.path] = inputs[value.file];
      } else if (value === true) await input.check();
      else if (value === false) await input.uncheck();
      else if (await input.evaluate((i) => i.tagName === "SELECT")) await input.selectOption(value);
      else await input.fill(value);
    }
    await page.click("#compute");
    await page.waitForFunction(() => !document.querySelector("#compute").disabled &&
                                     !document.querySelector("#status").textContent.startsWith("Computing"),
                               null, { timeout: 300000 });
    const argv = JSON.parse(await page.$eval("#command-line", (c) => c.dataset.argv));
    const downloads = {};
    for (const button of await page.$$("#downloads button")) {
      const where = await button.getAttribute("data-path");
      const [download] = await Promise.all([page.waitForEvent("download"), button.click()]);
      downloads[where] = fs.readFileSync(await download.path());
    }
    const recordFiles = { ...Object.fromEntries(records.map((n) => [n, files[n]])), ...inputFiles };
    const native = runNativeInto(nativeCli, argv, recordFiles, "out");
    return { argv, downloads, native, status: await page.textContent("#status") };
  }

  // Every file the page offers is the same bytes as the native program's: the numbers that go
  // through exp, log, sin or cos as well (elastic spectra, rotations, Fourier amplitudes, filters),
  // since both builds take those functions from the same library (torvek/portable_math.hpp).
  function sameAsNative(job, expected) {
    assert.ok(job.status.startsWith("Done"), `the page says: ${job.status}`);
    assert.deepEqual(Object.keys(job.downloads).sort(), [...expected].sort(), "the page offers every file it asked for");
    assert.deepEqual(Object.keys(job.native.outputs).sort(), [...expected].sort(), "the native program wrote the same files");
    for (const [where, bytes] of Object.entries(job.downloads)) {
      const native = job.native.outputs[where];
      assert.ok(native.length > 0, `${where} is not empty`);
      assert.ok(bytes.equals(native), `${where} differs from the native output at ${firstDifference(bytes, native)}`);
    }
  }

  const includes = (argv, ...pairs) => {
    const line = argv.join(" ");
    for (const pair of pairs) assert.ok(line.includes(pair), `the command line has ${pair}: ${line}`);
  };

  let mainJob;
  await check("El Centro and a bad file, ductilities 1, 2, 4, 8, a summary: downloads equal the native program's", async () => {
    mainJob = await runOnPage("spectrum", [elcentroName, badName],
                              { ductility: "1,2,4,8", damping: "0.05", nsub: "10", summary: true });
    includes(mainJob.argv, `spectrum ${elcentroName} ${badName}`, "--ductility 1,2,4,8", "-o out/table.csv -o out/table.json");
    assert.ok(mainJob.status.includes("some records"), `the status says a record failed: ${mainJob.status}`);
    assert.equal(mainJob.native.status, 2);
    sameAsNative(mainJob, ["out/table.csv", "out/table.json", "out/plot.svg", "out/summary.csv"]);
    const milliseconds = Number(await page.$eval("#status", (s) => s.dataset.milliseconds));
    const sharing = Number(await page.$eval("#status", (s) => s.dataset.workers));
    const cores = await page.evaluate(() => navigator.hardwareConcurrency);
    assert.equal(sharing, Math.min(Math.max(cores, 1), 4), `one worker per core, at most 4 (${cores} cores)`);
    console.log(`     main job with the bad file: ${(milliseconds / 1000).toFixed(2)} s in the browser on ${sharing} workers, ` +
                `${(mainJob.native.milliseconds / 1000).toFixed(2)} s native (one thread, whole process)`);
  });

  await check("the bad file's error names the file and the line, as the native program's does", async () => {
    const shown = await page.$$eval("#errors li", (items) => items.map((i) => i.textContent));
    assert.ok(shown.some((line) => line.startsWith(`${badName}:3:`)), `errors shown: ${JSON.stringify(shown)}`);
    const nativeErrors = mainJob.native.stderr.map((l) => l.replace(/^torvek: /, "")).filter((l) => !l.startsWith("note: "));
    assert.deepEqual(shown, nativeErrors);
  });

  await check("the table shows every row at 6 significant digits, the plot names the record", async () => {
    const csv = mainJob.native.outputs["out/table.csv"].toString("utf8").trim().split("\n").map((l) => l.split(","));
    const shown = await page.$$eval("#table tbody tr", (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
    assert.equal(shown.length, csv.length - 1);
    let rounded = 0;
    for (let r = 0; r < shown.length; ++r) {
      for (let c = 0; c < shown[r].length; ++c) {
        const full = csv[r + 1][c];
        if (!/^-?[\d.]+(e[-+]?\d+)?$/i.test(full)) continue;
        assert.equal(Number(shown[r][c]), Number(Number(full).toPrecision(6)), `row ${r + 1} column ${c + 1}`);
        assert.ok(shown[r][c].replace(/^-?0*\.?0*|e.*$|\./g, "").length <= 6, `'${shown[r][c]}' has at most 6 digits`);
        if (shown[r][c] !== full) ++rounded;
      }
    }
    assert.ok(rounded > 0, "long numbers are shortened on the page");
    const legend = await page.$eval("#plot svg", (svg) => svg.textContent);
    assert.ok(legend.includes("elcentro1940_ns_dt002"), "the legend names the record");
  });

  if (screenshot) {
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: screenshot, fullPage: true });
    console.log(`     screenshot: ${screenshot}`);
  }

  // The same job on a page told to use one worker (?workers=1): one run of the program, the same
  // files. Between them the two checks cover both ways the page computes a spectrum.
  await check("the main job on one worker: the same downloads as the native program", async () => {
    const single = await context.newPage();
    single.on("pageerror", (error) => pageErrors.push(String(error)));
    await single.goto(`${pageUrl}?workers=1`);
    await single.waitForFunction(() => document.querySelector("#status").textContent.startsWith("Ready"), null,
                                 { timeout: 60000 });
    const job = await runOnPage("spectrum", [elcentroName, badName],
                                { ductility: "1,2,4,8", damping: "0.05", nsub: "10", summary: true }, single);
    assert.equal(Number(await single.$eval("#status", (s) => s.dataset.workers)), 1);
    assert.deepEqual(job.argv, mainJob.argv, "the command line does not depend on the workers");
    sameAsNative(job, ["out/table.csv", "out/table.json", "out/plot.svg", "out/summary.csv"], ["out/summary.csv"]);
    const milliseconds = Number(await single.$eval("#status", (s) => s.dataset.milliseconds));
    console.log(`     main job with the bad file: ${(milliseconds / 1000).toFixed(2)} s in the browser on 1 worker`);
    await single.close();
  });

  // A job whose shares cannot be computed (no record can be read) is run once, so that the page
  // says what the program says.
  await check("a spectrum of an unreadable file alone: the program's messages, nothing to download", async () => {
    await page.selectOption("#command", "spectrum");
    await page.setInputFiles("#records", [path.join(work, badName)]);
    await page.fill("#opt-ductility", "2");
    await page.click("#compute");
    await page.waitForFunction(() => !document.querySelector("#compute").disabled &&
                                     !document.querySelector("#status").textContent.startsWith("Computing"),
                               null, { timeout: 60000 });
    const argv = JSON.parse(await page.$eval("#command-line", (c) => c.dataset.argv));
    const native = runNativeInto(nativeCli, argv, { [badName]: files[badName] }, "out");
    assert.equal(native.status, 3);
    const shown = await page.$$eval("#errors li", (items) => items.map((i) => i.textContent));
    assert.deepEqual(shown, native.stderr.map((l) => l.replace(/^torvek: /, "")).filter((l) => l.trim() !== "" && !l.startsWith("note: ")));
    assert.equal(await page.$$eval("#downloads button", (b) => b.length), 0, "nothing to download");
    assert.match(await page.textContent("#status"), /^Nothing computed/);
  });

  // Every other command (and the spectrum's other search and spring laws), each a small job.
  const short = { periods: "log:0.2:3:8" };
  const models = JSON.parse(runNative(nativeCli, ["spectrum", "--help-json"], {}, []).stdout.join("\n"))
    .options.find((o) => o.name === "model").choices;
  const jobs = [
    ["spectrum, the routine search", "spectrum", [elcentroName], { ductility: "2,4", search: "routine", nsub: "10", summary: false },
     ["out/table.csv", "out/table.json", "out/plot.svg"]],
    ...models.map((model) => [`spectrum, spring model ${model}`, "spectrum", [elcentroName],
                              { search: "verified", ductility: "2", nsub: "5", model, alpha: model === models[0] ? "0" : "0.05", ...short },
                              ["out/table.csv", "out/table.json", "out/plot.svg"]]),
    ["elastic spectra at two dampings", "elastic", [elcentroName], { damping: "0.02,0.05" },
     ["out/table.csv", "out/table.json", "out/plot.svg"]],
    ["elastic --pair of two components", "elastic", pairNames, { pair: true },
     ["out/table.csv", "out/table.json", "out/plot.svg"]],
    ["ductility of given strengths", "ductility", [elcentroName], { R: "2,4", ...short },
     ["out/table.csv", "out/table.json"]],
    ["a response history with its plot", "response", [elcentroName], { period: "0.5", R: "4" },
     ["out/table.csv", "out/plot.svg"]],
    ["intensity measures with the Husid and Fourier plots", "measures", [elcentroName], { husid: true, fourier: true },
     ["out/table.csv", "out/table.json", "out/husid.svg", "out/fourier.svg"]],
    ["processing records: a baseline and zeros at the ends", "process", [elcentroName], { baseline: "mean", pad: "2" },
     ["out/records/elcentro1940_ns_dt002.txt"]],
    ["processing records: a high-pass filter and a taper", "process", [elcentroName],
     { baseline: "none", pad: "", highpass: "0.1", taper: "0.05" },
     ["out/records/elcentro1940_ns_dt002.txt"]],
    ["scaling two records to a target", "scale", pairNames, { target: "asce7:1.0:0.6:8", range: "0.2:3", factors: true, ...short },
     ["out/table.csv", "out/factors.csv", "out/plot.svg"]],
  ];
  // Options that read a file, given through the field's file button: the file goes with the job,
  // the command line names it as a user would.
  const withInputs = [
    ["spectrum of a suite list (the records it names, not the command line's)", "spectrum", [elcentroName, ...pairNames],
     { suite: { file: "suite.csv", path: "suite.csv" }, ductility: "2", nsub: "5", search: "verified", summary: false, ...short },
     ["out/table.csv", "out/table.json", "out/plot.svg"],
     (argv) => {
       includes(argv, "--suite suite.csv");
       for (const name of [elcentroName, ...pairNames]) assert.ok(!argv.includes(name), `${name} is named by the list only`);
     }],
    ["elastic spectra at periods read from @FILE", "elastic", [elcentroName],
     { periods: { file: "periods.txt", path: "input/periods.txt" } },
     ["out/table.csv", "out/table.json", "out/plot.svg"],
     (argv) => includes(argv, "--periods @input/periods.txt")],
    ["scaling to a target spectrum table", "scale", pairNames,
     { target: { file: "target.txt", path: "input/target.txt" }, range: "0.2:2", ...short },
     ["out/table.csv", "out/plot.svg"],
     (argv) => includes(argv, "--target input/target.txt")],
  ];
  for (const [what, command, records, fields, expected, line] of withInputs) {
    await check(`${what}: downloads equal the native program's`, async () => {
      const job = await runOnPage(command, records, fields);
      assert.equal(job.native.status, 0, job.native.stderr.join("\n"));
      line(job.argv);
      sameAsNative(job, expected);
    });
  }

  for (const [what, command, records, fields, expected] of jobs) {
    await check(`${what}: downloads equal the native program's`, async () => {
      const job = await runOnPage(command, records, fields);
      assert.equal(job.native.status, 0, job.native.stderr.join("\n"));
      assert.equal(job.argv[0], command);
      sameAsNative(job, expected);
    });
  }


  await check("no request left the page", async () => {
    const local = (url) => url.split("?")[0] === pageUrl || url.startsWith("blob:") || url.startsWith("data:");
    const outside = requests.filter((url) => !local(url));
    assert.deepEqual(outside, []);
    assert.deepEqual(pageErrors, [], "no script error on the page");
  });
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
