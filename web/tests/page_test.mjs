// The page in a real browser: Debian's chromium, headless, driven by playwright-core. It gives
// the page the bundled El Centro record and a bad file, computes ductilities 1, 2, 4 and 8, and
// checks that the downloads are byte for byte what the native `torvek spectrum` writes for the
// same files and options, that the bad file's error names the file and the line, that nothing
// left the page, and that cancelling ends the computation's workers.
//
// node page_test.mjs PAGE_HTML NATIVE_CLI RECORDS_DIR [SCREENSHOT.png]
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { firstDifference, runNative } from "./program.mjs";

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
const files = {
  [elcentroName]: fs.readFileSync(path.join(recordsDir, elcentroName)),
  [badName]: Buffer.from("0.00 0.1\n0.02 0.2\n0.04 abc\n"),
};
const work = fs.mkdtempSync(path.join(os.tmpdir(), "torvek-page-"));
for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(work, name), bytes);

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
    for (const id of ["#records", "#ductility", "#damping", "#nsub", "#compute", "#progress", "#download-csv", "#errors"]) {
      assert.ok(await page.$(id), `${id} is on the page`);
    }
    assert.equal(await page.inputValue("#damping"), "0.05", "the program's default damping");
    assert.equal(await page.inputValue("#nsub"), "10", "the program's default nsub");
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} px wider than the window`);
  });

  await check("the form is built from the program's --help-json: its choices, defaults and flags", async () => {
    const described = JSON.parse(runNative(nativeCli, ["spectrum", "--help-json"], {}, []).stdout.join("\n"));
    const fields = await page.$$eval("#fields input, #fields select, #more-fields input, #more-fields select", (inputs) =>
      inputs.map((i) => ({ id: i.id, tag: i.tagName, type: i.type, value: i.value,
                           options: i.tagName === "SELECT" ? [...i.options].map((o) => o.value).filter((v) => v !== "") : null })));
    assert.ok(fields.length >= 10, `the page offers ${fields.length} options`);
    const byName = new Map(described.options.map((o) => [o.name, o]));
    for (const field of fields) {
      const option = byName.get(field.id);
      assert.ok(option, `--${field.id} is an option of the program`);
      if (option.kind === "flag") {
        assert.equal(field.type, "checkbox", `--${field.id} is a flag`);
      } else if (option.choices) {
        assert.equal(field.tag, "SELECT", `--${field.id} takes a name from a list`);
        assert.deepEqual(field.options, option.choices, `--${field.id}: the program's choices`);
        assert.equal(field.value, option.default, `--${field.id}: the program's default`);
      } else if (field.id !== "ductility") {
        assert.equal(field.value, option.default, `--${field.id}: the program's default`);
      }
    }
  });

  await check("cancel ends the computation's workers and leaves no result", async () => {
    await page.setInputFiles("#records", [path.join(work, elcentroName)]);
    await page.fill("#ductility", "1,1.5,2,3,4,5,6,8");
    await page.fill("#nsub", "40");
    const before = workers.length;
    await page.click("#compute");
    await page.waitForFunction(() => !document.querySelector("#cancel").disabled);
    await page.waitForTimeout(500);
    const started = workers.slice(before);
    assert.ok(started.length >= 1, "the computation runs in a worker");
    assert.ok(started.every((w) => !w.closed), "the workers are still computing before cancel");
    await page.click("#cancel");
    await page.waitForFunction(() => document.querySelector("#status").textContent === "Cancelled.");
    const deadline = Date.now() + 5000;
    while (!started.every((w) => w.closed) && Date.now() < deadline) await page.waitForTimeout(50);
    assert.ok(started.every((w) => w.closed), "every worker of the computation has ended");
    await page.waitForTimeout(1000);
    assert.equal(await page.$eval("#progress", (p) => p.value), 0, "no progress after cancel");
    assert.equal(await page.$eval("#results", (r) => r.hidden), true, "no result shown");
    assert.equal(await page.$eval("#download-csv", (b) => b.disabled), true, "nothing to download");
  });

  const argsAfterFiles = ["--ductility", "1,2,4,8", "--damping", "0.05", "--nsub", "10", "-j", "1"];
  const names = [elcentroName, badName];
  const native = {};
  for (const [format, extra] of [["csv", ["--plot", "plot.svg"]], ["json", []]]) {
    native[format] = runNative(nativeCli, ["spectrum", ...names, ...argsAfterFiles, "-o", `table.${format}`, ...extra],
                               files, [`table.${format}`, "plot.svg"]);
  }

  await check("El Centro and a bad file, ductilities 1, 2, 4, 8: downloads equal the native program's", async () => {
    await page.setInputFiles("#records", names.map((n) => path.join(work, n)));
    await page.fill("#ductility", "1,2,4,8");
    await page.fill("#damping", "0.05");
    await page.fill("#nsub", "10");
    await page.click("#compute");
    await page.waitForFunction(() => !document.querySelector("#download-csv").disabled &&
                                     !document.querySelector("#download-json").disabled, null, { timeout: 120000 });
    for (const [kind, expected] of [["csv", native.csv.outputs["table.csv"]],
                                    ["json", native.json.outputs["table.json"]],
                                    ["svg", native.csv.outputs["plot.svg"]]]) {
      const [download] = await Promise.all([page.waitForEvent("download"), page.click(`#download-${kind}`)]);
      const bytes = fs.readFileSync(await download.path());
      assert.ok(expected && expected.length > 0, `the native program wrote the ${kind}`);
      assert.ok(bytes.equals(expected), `${kind} download differs from the native output at ${firstDifference(bytes, expected)}`);
    }
    const milliseconds = Number(await page.$eval("#status", (s) => s.dataset.milliseconds));
    console.log(`     main job with the bad file: ${(milliseconds / 1000).toFixed(2)} s in the browser, ` +
                `${(native.csv.milliseconds / 1000).toFixed(2)} s native (one thread, whole process)`);
  });

  await check("the bad file's error names the file and the line, as the native program's does", async () => {
    const shown = await page.$$eval("#errors li", (items) => items.map((i) => i.textContent));
    assert.ok(shown.some((line) => line.startsWith(`${badName}:3:`)), `errors shown: ${JSON.stringify(shown)}`);
    const nativeErrors = native.csv.stderr.map((l) => l.replace(/^torvek: /, "")).filter((l) => !l.startsWith("note: "));
    assert.deepEqual(shown, nativeErrors);
  });

  await check("the table shows every row and the plot names the record", async () => {
    const rows = await page.$$eval("#table tbody tr", (r) => r.length);
    const csvLines = native.csv.outputs["table.csv"].toString("utf8").trim().split("\n").length;
    assert.equal(rows, csvLines - 1);
    const legend = await page.$eval("#plot svg", (svg) => svg.textContent);
    assert.ok(legend.includes("elcentro1940_ns_dt002"), "the legend names the record");
  });

  if (screenshot) {
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: screenshot, fullPage: true });
    console.log(`     screenshot: ${screenshot}`);
  }

  await check("no request left the page", async () => {
    const local = (url) => url === pageUrl || url.startsWith("blob:") || url.startsWith("data:");
    const outside = requests.filter((url) => !local(url));
    assert.deepEqual(outside, []);
    assert.deepEqual(pageErrors, [], "no script error on the page");
  });
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
