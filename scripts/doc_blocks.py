#!/usr/bin/env python3
"""Runs every code block of README.md, CONTRIBUTING.md and docs/*.md as written, against a build.

    scripts/doc_blocks.py --build build/release [--preset release] [--long | --all] [--update] [FILE.md ...]

The rules (CONTRIBUTING.md, "Docs are tests", says the same for writers):

- A fenced block's first info word is its language. `sh`/`bash` blocks run in bash with
  `set -euo pipefail` (a failing stage of a pipe fails the block); `python` blocks run as a script
  (`python3 block.py`, so `if __name__ == "__main__":` guards work); `cpp` blocks are whole
  programs, compiled against include/ and the build's libraries and run. `text` blocks are not run:
  signature synopses, messages, fragments of other platforms' code. Any other language is an error.
- `text output` right after a runnable block (blank lines between only) is that block's standard
  output, compared exactly; `--update` writes the new output into the document.
- A second info word `long` puts the block in the slow run (`--long`, ctest label `long`);
  `checkout` runs it in a fresh copy of the whole checkout (a block that builds from `.`).
- Blocks run in document order, one scratch directory per document, so a block may read what an
  earlier block of the same document wrote. The scratch directory holds copies of data/, docs/,
  scripts/, python/examples/ and driver/tests/golden/, and build/PRESET is the build under test;
  `torvek` is on PATH and the build's Python package on PYTHONPATH.
- A block that writes over a file of those copies must reproduce the committed file byte for byte
  (a stale picture, golden file or table fails); `--update` copies the new files into the checkout.
  Every picture under docs/ must be rewritten by some block of the run (or be listed in
  MADE_ELSEWHERE with the test that makes it).
- A command chain that begins with the build (`scripts/install-deps.sh`, `cmake --preset P`,
  `cmake --build --preset P`, joined by `&&`) runs from the first command after the build on, in
  the build under test; P must be the preset under test, or the block is reported as left to that
  preset's build. A `ctest --preset P` after the build is this run itself and is not started again.
"""

import argparse
import filecmp
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
COPIED = ["data", "docs", "scripts", "python/examples", "driver/tests/golden"]
PICTURES = (".png", ".svg", ".pdf")
# Pictures of docs/ that another test makes (not a block of the release run).
MADE_ELSEWHERE = {"docs/web_page.png": "web/tests (ctest --preset web)"}
RUNNABLE = {"sh": "sh", "bash": "sh", "python": "python", "cpp": "cpp"}
FENCE = re.compile(r"^(\s*)(```+|~~~+)\s*([^`]*)$")
BUILD_STEP = re.compile(
    r"^(scripts/install-deps\.sh(\s+--all)?|cmake\s+--preset\s+(\S+)|"
    r"cmake\s+--build\s+--preset\s+(\S+)(\s+-j\S*)?)$")
TEST_STEP = re.compile(r"^ctest\s+--preset\s+(\S+)")


class Block:
    def __init__(self, path, line, lang, words, text, indent):
        self.path, self.line, self.lang, self.words, self.text = path, line, lang, words, text
        self.indent = indent
        self.output = None  # the `text output` block after it, when there is one

    def where(self):
        return f"{self.path.relative_to(ROOT)}:{self.line}"


def parse(path):
    """Fenced blocks of a Markdown file, with `text output` blocks tied to the block before."""
    lines = path.read_text(encoding="utf-8").split("\n")
    blocks, i = [], 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m or not m.group(2).startswith(("```", "~~~")):
            i += 1
            continue
        indent, fence, info = m.group(1), m.group(2), m.group(3).split()
        start = i
        i += 1
        body = []
        while i < len(lines) and not (lines[i].strip().startswith(fence) and
                                       lines[i].strip().strip(fence[0]) == ""):
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i])
            i += 1
        if i >= len(lines):
            raise SystemExit(f"{path}:{start + 1}: a code block that is never closed")
        lang = info[0] if info else ""
        b = Block(path, start + 1, lang, info[1:], "\n".join(body) + "\n", indent)
        b.first, b.last = start + 1, i  # the body's lines, 0-based [first, last)
        blocks.append(b)
        i += 1
    tied = []
    for b in blocks:
        if b.lang == "text" and "output" in b.words:
            prev = tied[-1] if tied else None
            between = lines[prev.last + 1:b.first - 1] if prev else []
            if prev is None or prev.lang not in RUNNABLE or prev.output or any(s.strip() for s in between):
                raise SystemExit(f"{b.where()}: a `text output` block must follow a runnable block "
                                 "with nothing but blank lines between")
            prev.output = b
            continue
        if b.lang not in RUNNABLE and b.lang != "text":
            raise SystemExit(f"{b.where()}: block language {b.lang or '(none)'!r} is not run; "
                             f"use one of {', '.join(sorted(RUNNABLE))}, or `text` for a block that is not run")
        tied.append(b)
    return tied


def split_chain(line):
    """The commands of a `&&` chain (quotes respected), or None when the line is no simple chain."""
    parts, current, quote = [], "", None
    i = 0
    while i < len(line):
        c = line[i]
        if quote:
            quote = None if c == quote else quote
        elif c in "'\"":
            quote = c
        elif line.startswith("&&", i):
            parts.append(current.strip())
            current = ""
            i += 2
            continue
        current += c
        i += 1
    parts.append(current.strip())
    return parts


def strip_build(text, preset):
    """The block with its build steps taken out; (None, preset) when it is for another build."""
    joined = text.replace("\\\n", " ")
    out = []
    for line in joined.split("\n"):
        parts = split_chain(line)
        kept, built = [], False
        for k, part in enumerate(parts):
            m = BUILD_STEP.match(part)
            if m and not kept:
                other = m.group(3) or m.group(4)
                if other and other != preset:
                    return None, other
                built = True
                continue
            t = TEST_STEP.match(part)
            if t and built and not kept:
                if t.group(1) != preset:
                    return None, t.group(1)
                continue  # this very run
            kept.append(part)
        out.append(" && ".join(kept) if built else line)
    return "\n".join(out), preset


def libraries(build):
    """The static libraries a C++ example links, in link order."""
    names = ["libtorvek_cpp.a"]  # the C++ API in one archive (the installed tree's too)
    found = []
    for name in names:
        hits = sorted(build.rglob(name))
        if hits:
            found.append(str(hits[0]))
    if not found:
        raise SystemExit(f"no torvek library under {build}")
    return found


def run_block(block, scratch, env, args, index):
    if block.lang == "sh":
        text, preset = strip_build(block.text, args.preset)
        if text is None:
            return "left", f"needs the {preset} build"
        script = scratch / f".block{index}.sh"
        script.write_text("set -euo pipefail\n" + text)
        cmd = ["bash", str(script)]
    elif block.lang == "python":
        script = scratch / f".block{index}.py"
        script.write_text(block.text)
        cmd = [args.python, str(script)]
    else:
        source = scratch / f".block{index}.cc"
        exe = scratch / f".block{index}"
        source.write_text(block.text)
        compile_cmd = [args.cxx, "-std=c++20", "-O1", "-ffp-contract=off", f"-I{ROOT / 'include'}",
                       str(source), "-o", str(exe)] + libraries(args.build) + ["-lpthread", "-ldl"]
        r = subprocess.run(compile_cmd, cwd=scratch, env=env, capture_output=True, text=True)
        if r.returncode != 0:
            return "failed", f"does not compile:\n{r.stderr}"
        cmd = [str(exe)]
    r = subprocess.run(cmd, cwd=scratch, env=env, capture_output=True, text=True, timeout=args.timeout)
    if r.returncode != 0:
        return "failed", f"exit status {r.returncode}\n--- stdout\n{r.stdout[-3000:]}\n--- stderr\n{r.stderr[-3000:]}"
    if block.output is not None:
        want = block.output.text
        if r.stdout.rstrip() != want.rstrip():
            if args.update:
                block.new_output = r.stdout.rstrip() + "\n"
                return "updated", "output rewritten"
            return "failed", f"prints something else than its `text output` block:\n--- shown\n{want}--- printed\n{r.stdout}"
    return "ran", ""


def write_outputs(path, blocks):
    lines = path.read_text(encoding="utf-8").split("\n")
    for b in sorted((b for b in blocks if getattr(b, "new_output", None)), key=lambda b: -b.output.first):
        body = [b.output.indent + s if s else s for s in b.new_output.rstrip("\n").split("\n")]
        lines[b.output.first:b.output.last] = body
    path.write_text("\n".join(lines), encoding="utf-8")


def make_scratch(build, preset):
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="torvek-docs-"))
    for rel in COPIED:
        if (ROOT / rel).exists():
            shutil.copytree(ROOT / rel, scratch / rel, symlinks=True, copy_function=shutil.copy2)
    (scratch / "build").mkdir(exist_ok=True)
    (scratch / "build" / preset).symlink_to(build.resolve())
    return scratch


def make_checkout(build, preset):
    """A copy of the checkout's files (git's list where there is one), for `checkout` blocks."""
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="torvek-checkout-"))
    r = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z"], capture_output=True)
    if r.returncode == 0 and r.stdout:
        for name in r.stdout.decode().split("\0"):
            if name and (ROOT / name).is_file():
                (scratch / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(ROOT / name, scratch / name)
    else:
        shutil.copytree(ROOT, scratch, dirs_exist_ok=True, symlinks=True,
                        ignore=shutil.ignore_patterns("build", ".git"))
    (scratch / "build").mkdir(exist_ok=True)
    (scratch / "build" / preset).symlink_to(build.resolve())
    return scratch


def stale_files(scratch, update):
    """Files of the copies that the blocks changed: stale in the checkout unless --update."""
    stale, written = [], set()
    for rel in COPIED:
        base = scratch / rel
        if not base.exists():
            continue
        for f in base.rglob("*"):
            if not f.is_file() or f.is_symlink() or f.suffix == ".md":
                continue  # the documents are the runner's input, never a block's output
            r = f.relative_to(scratch)
            orig = ROOT / r
            if orig.exists() and f.stat().st_mtime_ns != orig.stat().st_mtime_ns:
                written.add(str(r))
            if orig.exists() and not filecmp.cmp(f, orig, shallow=False):
                if update:
                    shutil.copyfile(f, orig)
                else:
                    stale.append(str(r))
    return stale, written


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", type=pathlib.Path, required=True)
    p.add_argument("--preset", default="release")
    p.add_argument("--python", default=sys.executable)
    p.add_argument("--cxx", default=os.environ.get("CXX", "c++"))
    p.add_argument("--long", action="store_true", help="run only the blocks marked long")
    p.add_argument("--all", action="store_true", help="run every block")
    p.add_argument("--update", action="store_true", help="rewrite outputs and regenerated files")
    p.add_argument("--timeout", type=float, default=900)
    p.add_argument("--root", type=pathlib.Path, help=argparse.SUPPRESS)  # another checkout (the runner's tests)
    p.add_argument("files", nargs="*", type=pathlib.Path)
    args = p.parse_args()
    global ROOT
    if args.root:
        ROOT = args.root.resolve()
    args.build = args.build.resolve()
    files = [f.resolve() for f in args.files] or \
        [f for f in (ROOT / "README.md", ROOT / "CONTRIBUTING.md") if f.exists()] + \
        sorted((ROOT / "docs").glob("*.md"))

    env = dict(os.environ)
    env["PATH"] = f"{args.build / 'cli'}{os.pathsep}{env.get('PATH', '')}"
    env["PYTHONPATH"] = str(args.build / "python")
    env["MPLBACKEND"] = "Agg"
    env["LC_ALL"] = "C.UTF-8"

    counts = {"ran": 0, "updated": 0, "left": 0, "failed": 0, "text": 0, "other run": 0}
    problems, written_all = [], set()
    index = 0
    full_run = not args.files and not args.long
    for path in files:
        blocks = parse(path)
        scratch = make_scratch(args.build, args.preset)
        env["HOME"] = str(scratch / ".home")  # what a block writes under ~ stays in the scratch
        try:
            for b in blocks:
                if b.lang == "text":
                    counts["text"] += 1
                    continue
                slow = "long" in b.words
                if not args.all and slow != args.long:
                    counts["other run"] += 1
                    continue
                index += 1
                started = time.monotonic()
                if "checkout" in b.words:
                    place = make_checkout(args.build, args.preset)
                    try:
                        state, why = run_block(b, place, dict(env, HOME=str(place / ".home")), args, index)
                    finally:
                        shutil.rmtree(place, ignore_errors=True)
                else:
                    state, why = run_block(b, scratch, env, args, index)
                counts[state] += 1
                took = time.monotonic() - started
                print(f"{state:8} {b.where()} ({b.lang}{' long' if slow else ''}, {took:.1f} s)"
                      f"{': ' + why if why and state != 'failed' else ''}", flush=True)
                if state == "failed":
                    problems.append(f"{b.where()}: {why}")
            stale, written = stale_files(scratch, args.update)
            if args.update:
                write_outputs(path, blocks)
            written_all |= written
            problems += [f"{s}: stale: the blocks of {path.relative_to(ROOT)} write it differently "
                         f"(scripts/doc_blocks.py --build BUILD --all --update rewrites it)" for s in stale]
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    if full_run:
        for pic in sorted((ROOT / "docs").rglob("*")):
            rel = str(pic.relative_to(ROOT))
            if pic.suffix in PICTURES and rel not in written_all and rel not in MADE_ELSEWHERE:
                problems.append(f"{rel}: a picture no block makes (write the command that makes it as a block)")
    for problem in problems:
        print("FAILED", problem, file=sys.stderr)
    print(f"doc blocks: {counts['ran'] + counts['updated']} ran, {counts['failed']} failed, "
          f"{counts['left']} left to another build, {counts['other run']} in the other run "
          f"({'default' if args.long else 'long'}), {counts['text']} text blocks not run")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
