"""The docs runner's rules, on small documents in a throw-away checkout."""

import pathlib
import subprocess
import sys

import pytest

RUNNER = pathlib.Path(__file__).resolve().parents[1] / "doc_blocks.py"
FENCE = "```"


def run(tmp_path, readme, *extra, docs=None):
    root = tmp_path / "root"
    (root / "docs").mkdir(parents=True, exist_ok=True)
    (root / "README.md").write_text(readme)
    for name, content in (docs or {}).items():
        (root / "docs" / name).write_bytes(content)
    build = tmp_path / "build"
    (build / "cli").mkdir(parents=True, exist_ok=True)
    r = subprocess.run([sys.executable, str(RUNNER), "--root", str(root), "--build", str(build), *extra],
                       capture_output=True, text=True)
    return r, root


def block(lang, body):
    return f"{FENCE}{lang}\n{body}\n{FENCE}\n\n"


@pytest.mark.parametrize("body, fails", [
    ("echo a | false | cat", True),           # pipefail: a failing middle stage fails the block
    ("false\necho after", True),              # errexit
    ("echo a | sed -n 1p", False),
    ("cmake --preset release && cmake --build --preset release -j4 && echo built", False),
    ("scripts/install-deps.sh && cmake --preset release && cmake --build --preset release && ctest --preset release", False),
])
def test_shell_blocks(tmp_path, body, fails):
    r, _ = run(tmp_path, block("sh", body))
    assert (r.returncode != 0) == fails, r.stdout + r.stderr


def test_a_block_for_another_build_is_left_and_counted(tmp_path):
    r, _ = run(tmp_path, block("sh", "cmake --preset web && cmake --build --preset web\nfalse"))
    assert r.returncode == 0, r.stderr
    assert "1 left to another build" in r.stdout


def test_shown_output_is_compared_and_updated(tmp_path):
    doc = block("python", "print(1 + 1)") + block("text output", "3")
    r, root = run(tmp_path, doc)
    assert r.returncode != 0 and "prints something else" in r.stderr
    r, root = run(tmp_path, doc, "--update")
    assert r.returncode == 0
    assert (root / "README.md").read_text() == block("python", "print(1 + 1)") + block("text output", "2")


@pytest.mark.parametrize("doc, message", [
    (block("js", "1"), "is not run"),
    (block("", "echo"), "is not run"),
    (block("text output", "1"), "must follow a runnable block"),
    (block("sh", "echo 1") + "prose\n\n" + block("text output", "1"), "must follow a runnable block"),
])
def test_refused_documents(tmp_path, doc, message):
    r, _ = run(tmp_path, doc)
    assert r.returncode != 0 and message in r.stderr + r.stdout


def test_long_blocks_run_only_in_the_long_run(tmp_path):
    doc = block("sh long", "false")
    r, _ = run(tmp_path, doc)
    assert r.returncode == 0 and "1 in the other run" in r.stdout
    r, _ = run(tmp_path, doc, "--long")
    assert r.returncode != 0


def test_pictures_must_be_made_and_current(tmp_path):
    make = block("sh", "printf new > docs/p.png")
    r, root = run(tmp_path, make, docs={"p.png": b"old"})
    assert r.returncode != 0 and "docs/p.png: stale" in r.stderr
    r, root = run(tmp_path, make, "--update", docs={"p.png": b"old"})
    assert r.returncode == 0 and (root / "docs" / "p.png").read_bytes() == b"new"
    r, _ = run(tmp_path, block("sh", "true"), docs={"p.png": b"old"})
    assert r.returncode != 0 and "a picture no block makes" in r.stderr


def test_python_blocks_run_as_main(tmp_path):
    r, _ = run(tmp_path, block("python", 'if __name__ == "__main__":\n    raise SystemExit(3)'))
    assert r.returncode != 0 and "exit status 3" in r.stderr
