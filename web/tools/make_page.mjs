// Assembles the page into one self-contained index.html: the styles, the page's script and, as a
// string the page turns into a worker, the worker's script with the program (its WebAssembly
// inside) in front of it. One file opens from a local folder, where a browser would refuse to
// start a worker from a separate file.
//
// node make_page.mjs PAGE_DIR PROGRAM_JS OUTPUT_HTML VERSION
import fs from "node:fs";
import path from "node:path";

const [pageDir, programJs, output, version] = process.argv.slice(2);
if (!output) {
  console.error("usage: node make_page.mjs PAGE_DIR PROGRAM_JS OUTPUT_HTML VERSION");
  process.exit(1);
}
const read = (name) => fs.readFileSync(path.join(pageDir, name), "utf8");

// Inside <script> and <style> the text must not close the element early or open a comment.
const inScript = (text) => text.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");

const workerSource = `${fs.readFileSync(programJs, "utf8")}\n${read("worker.js")}`;
const workerLiteral = JSON.stringify(workerSource).replace(/</g, "\\u003c");

let html = read("index.html");
const parts = {
  "<!--STYLE-->": `<style>\n${read("style.css").replace(/<\//g, "<\\/")}</style>`,
  "<!--SCRIPT-->": `<script>\nconst TORVEK_WORKER_SOURCE = ${workerLiteral};\n</script>\n<script>\n${inScript(read("app.js"))}</script>`,
};
for (const [marker, text] of Object.entries(parts)) {
  if (!html.includes(marker)) throw new Error(`index.html has no ${marker}`);
  html = html.replace(marker, () => text);
}
html = html.replaceAll("@VERSION@", version);
fs.mkdirSync(path.dirname(output), { recursive: true });
fs.writeFileSync(output, html);
