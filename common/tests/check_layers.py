#!/usr/bin/env python3
"""Checks the source tree's layout against common/layers.txt.

Reads every #include "..." of the core's and the front ends' sources (tests, benchmarks and fuzzers'
own folders named tests/ are left out) and reports:
  - an include from a layer to a later one, or from the core to a front end;
  - an include cycle between files;
  - a public header include/torvek/NAME.hpp|h without a namesake source NAME.cc in the core;
  - a front end including anything but the public headers and its own files;
  - a core file that no layer holds, and an include that names no file;
  - a test source outside a tests/ folder, one its module's CMakeLists.txt does not name, and
    anything but headers in the shared test helpers' folder testing/.

Usage: check_layers.py ROOT [LAYERS_FILE]   (exit status 1 when anything is reported)
"""

from __future__ import annotations

import os
import re
import sys
from dataclasses import dataclass, field

SOURCE_SUFFIXES = (".cc", ".cpp", ".c", ".hpp", ".h", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
PUBLIC = "include/torvek/"
SHARED_TEST_HELPERS = "testing/"


@dataclass
class Layout:
    layers: list[str] = field(default_factory=list)           # lowest first
    paths: dict[str, str] = field(default_factory=dict)       # path (folder/ or file stem) -> layer
    front_ends: list[list[str]] = field(default_factory=list)  # each: its folders, own folder first


def read_layout(text: str) -> Layout:
    layout = Layout()
    for number, line in enumerate(text.splitlines(), 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        kind, rest = words[0], words[1:]
        if kind == "layer" and len(rest) >= 2:
            name = rest[0]
            if name in layout.layers:
                raise ValueError(f"line {number}: layer {name} is listed twice")
            layout.layers.append(name)
            for path in rest[1:]:
                if path in layout.paths:
                    raise ValueError(f"line {number}: {path} is already in layer {layout.paths[path]}")
                layout.paths[path] = name
        elif kind == "front-end" and rest and all(p.endswith("/") for p in rest):
            layout.front_ends.append(rest)
        else:
            raise ValueError(f"line {number}: expected 'layer NAME PATH...' or 'front-end FOLDER/...'")
    return layout


def source_files(root: str, top: str, with_tests: bool = False) -> list[str]:
    """The sources under root/top, as paths relative to root, without any tests/ folder unless asked."""
    found = []
    for folder, subfolders, files in os.walk(os.path.join(root, top)):
        subfolders[:] = sorted(d for d in subfolders if with_tests or d != "tests")
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def stem(path: str) -> str:
    return os.path.splitext(path)[0]


def layer_of_core_file(layout: Layout, path: str) -> str | None:
    """The layer of the longest listed path that holds a core file (not a public header)."""
    best = None
    for listed, layer in layout.paths.items():
        holds = path.startswith(listed) if listed.endswith("/") else stem(path) == listed
        if holds and (best is None or len(listed) > len(best[0])):
            best = (listed, layer)
    return best[1] if best else None


def front_end_of(layout: Layout, path: str) -> list[str] | None:
    for folders in layout.front_ends:
        if path.startswith(folders[0]):
            return folders
    return None


def resolve(root: str, including: str, name: str, extra_folders: list[str]) -> str | None:
    """Where the compiler finds "name": beside the including file, then in include/, the top, and the
    front end's extra folders."""
    candidates = [os.path.join(os.path.dirname(including), name), os.path.join("include", name), name]
    candidates += [os.path.join(folder, name) for folder in extra_folders]
    for candidate in candidates:
        candidate = os.path.normpath(candidate).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def include_cycles(graph: dict[str, list[str]]) -> list[list[str]]:
    """The strongly connected components of more than one file, and files that include themselves."""
    index: dict[str, int] = {}
    low: dict[str, int] = {}
    on_stack: set[str] = set()
    stack: list[str] = []
    cycles: list[list[str]] = []

    def visit(start: str) -> None:  # iterative Tarjan, so a deep chain cannot hit the recursion limit
        work = [(start, iter(graph.get(start, ())))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = len(index)
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(graph.get(successor, ()))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1 or node in graph.get(node, ()):
                    cycles.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(cycles)


def check(root: str, layout: Layout) -> list[str]:
    problems: list[str] = []
    core_tops = sorted({path.split("/", 1)[0] + "/" for path in layout.paths} - {PUBLIC.split("/", 1)[0] + "/"})
    core = [f for top in core_tops for f in source_files(root, top)]
    public = source_files(root, PUBLIC)
    front = [f for folders in layout.front_ends for f in source_files(root, folders[0])]

    layer_of: dict[str, str] = {}
    for path in core:
        layer = layer_of_core_file(layout, path)
        if layer is None:
            problems.append(f"{path}: in no layer of the layers file")
        else:
            layer_of[path] = layer

    # A public header takes the layer of its namesake source, wherever in the core that is.
    sources_by_name: dict[str, list[str]] = {}
    for path in core:
        if path.endswith((".cc", ".cpp", ".c")):
            sources_by_name.setdefault(os.path.basename(stem(path)), []).append(path)
    # A header a layer lists explicitly sits in that layer instead.
    for header in public:
        name = os.path.basename(stem(header))
        namesakes = sources_by_name.get(name, [])
        if len(namesakes) != 1:
            what = "no namesake source" if not namesakes else "more than one namesake: " + ", ".join(namesakes)
            problems.append(f"{header}: {what} ({name}.cc) in the core")
        listed = layer_of_core_file(layout, header)
        if listed is not None:
            layer_of[header] = listed
        elif len(namesakes) == 1 and namesakes[0] in layer_of:
            layer_of[header] = layer_of[namesakes[0]]

    rank = {layer: i for i, layer in enumerate(layout.layers)}
    graph: dict[str, list[str]] = {}
    for path in core + public + front:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            names = INCLUDE.findall(f.read())
        own = front_end_of(layout, path)
        extra = own[1:] if own else []
        for name in names:
            target = resolve(root, path, name, extra)
            if target is None:
                problems.append(f'{path}: #include "{name}" names no file of the tree')
                continue
            graph.setdefault(path, []).append(target)
            target_front = front_end_of(layout, target)
            if own is not None:
                if not (target.startswith(PUBLIC) or any(target.startswith(f) for f in own)):
                    problems.append(f'{path}: the front end {own[0]} includes "{name}" ({target}), '
                                    "which is neither a public header nor its own")
            elif target_front is not None:
                problems.append(f'{path}: the core includes the front end\'s "{name}" ({target})')
            elif path in layer_of and target in layer_of and rank[layer_of[target]] > rank[layer_of[path]]:
                problems.append(f'{path} (layer {layer_of[path]}) includes "{name}" '
                                f"of the later layer {layer_of[target]}")
    for cycle in include_cycles(graph):
        problems.append("include cycle between " + ", ".join(cycle))
    problems += test_layout_problems(root, core_tops + [folders[0] for folders in layout.front_ends])
    return problems


def is_test_source(path: str) -> bool:
    return "/tests/" in path or os.path.basename(stem(path)).endswith("_test")


def test_layout_problems(root: str, tops: list[str]) -> list[str]:
    """Each module's tests in its tests/ folders, each built by the nearest CMakeLists.txt above it."""
    problems = []
    for path in (f for top in tops for f in source_files(root, top, with_tests=True)):
        if not is_test_source(path):
            continue
        if "/tests/" not in path:
            problems.append(f"{path}: a test outside its module's tests/ folder")
            continue
        if not path.endswith((".cc", ".cpp", ".c")):
            continue
        folder = os.path.dirname(path)
        while folder and not os.path.isfile(os.path.join(root, folder, "CMakeLists.txt")):
            folder = os.path.dirname(folder)
        lists = os.path.join(folder, "CMakeLists.txt")
        with open(os.path.join(root, lists), encoding="utf-8") as f:
            named = os.path.relpath(path, folder).replace(os.sep, "/") in f.read()
        if not named:
            problems.append(f"{path}: not named in {lists}, so it is never built")
    for path in source_files(root, SHARED_TEST_HELPERS, with_tests=True):
        if not path.endswith((".hpp", ".h")):
            problems.append(f"{path}: {SHARED_TEST_HELPERS} holds the tests' shared headers only")
    return problems


def main(argv: list[str]) -> int:
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    layers_file = argv[2] if len(argv) == 3 else os.path.join(root, "common", "layers.txt")
    with open(layers_file, encoding="utf-8") as f:
        layout = read_layout(f.read())
    problems = check(root, layout)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layout problem(s); the layers are in {layers_file}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
