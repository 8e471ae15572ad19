// Times the page's main job in headless Chromium, click to CSV: El Centro, ductilities 1, 2, 4, 8,
// the defaults otherwise (5 % damping, nsub 10, the verified search), from the click on Compute to
// the CSV's download on the page, five times after one warm-up, a second apart (the page readies
// its next workers in the pause), with the page told to share the job between 1, 2 and 4 workers
// (`?workers=N`). And the native program, one thread pinned to one core, the same job, five whole
// processes.
//
//   node bench/web_page_main_job.mjs build/web/site/index.html build/release/cli/torvek
// (playwright-core from web/tests: run `npm ci` there first.)
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(path.join(root, "web/tests/package.json"));
const { chromium } = require("playwright-core");
const [pageHtml, nativeCli] = process.argv.slice(2);
const record = path.join(root, "data/records/elcentro1940_ns_dt002.txt");
const runs = 5;
const median = (t) => [...t].sort((a, b) => a - b)[t.length >> 1];
const show = (what, t) => console.log(`${what}: ${t.map((x) => x.toFixed(0)).join(" ")} ms, median ${median(t).toFixed(0)} ms`);

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true,
                                        args: ["--headless", "--disable-gpu"] });
try {
  for (const workers of [1, 2, 4]) {
    const page = await browser.newPage();
    await page.goto(`${pathToFileURL(path.resolve(pageHtml)).href}?workers=${workers}`);
    await page.waitForFunction(() => document.querySelector("#status").textContent.startsWith("Ready"));
    await page.setInputFiles("#records", [record]);
    await page.fill("#opt-ductility", "1,2,4,8");
    const times = [];
    for (let i = 0; i <= runs; i++) {
      const ms = await page.evaluate(() => new Promise((resolve) => {
        const start = performance.now();
        const seen = new MutationObserver(() => {
          if (document.querySelector("#download-csv")) { seen.disconnect(); resolve(performance.now() - start); }
        });
        seen.observe(document.querySelector("#downloads"), { childList: true });
        document.querySelector("#compute").click();
      }));
      await page.waitForFunction(() => !document.querySelector("#compute").disabled);
      await page.waitForTimeout(1000);  // a user's pause: the page's next workers are made ready
      if (i > 0) times.push(ms);
    }
    show(`page, ${workers} worker${workers > 1 ? "s" : ""} (?workers=${workers}), click to CSV`, times);
    await page.close();
  }
} finally {
  await browser.close();
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torvek-bench-"));
try {
  const native = [];
  for (let i = 0; i <= runs; i++) {
    const start = performance.now();
    const run = spawnSync("taskset", ["-c", "0", path.resolve(nativeCli), "spectrum", record, "-m", "1,2,4,8",
                                      "-j", "1", "-q", "-o", path.join(dir, "t.csv")]);
    if (run.status !== 0) throw new Error(`native: exit ${run.status}: ${run.stderr}`);
    if (i > 0) native.push(performance.now() - start);
  }
  show("native, taskset -c 0, -j 1, whole process", native);
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
