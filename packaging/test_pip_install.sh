#!/usr/bin/env bash
# The Python package as a user installs it from a checkout, offline: a copy of the source tree
# (without build directories), `pip install --no-build-isolation --no-index .` into one fresh
# virtual environment and `python3 -m build --no-isolation --wheel` installed into another. Each
# environment sees the system's site-packages (numpy, pytest) and nothing of the build tree; the
# package's own tests then run against the installed copy. Run by ctest as python_pip_install.
#
#   packaging/test_pip_install.sh <python3> [pytest file...]
set -euo pipefail

python=$1
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$here")
work=$(mktemp -d "${TMPDIR:-/tmp}/torvek-pip-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset PYTHONPATH
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1

echo "== copy of the source tree in $work/src"
"$python" - "$source_dir" "$work/src" <<'PY'
import shutil, sys
skip = shutil.ignore_patterns(".git", "build", "out", "__pycache__", "*.egg-info", "node_modules")
shutil.copytree(sys.argv[1], sys.argv[2], ignore=skip, symlinks=True)
PY

failures=0
run_checks() {  # run_checks VENV WHAT
  local venv=$1 what=$2
  shift 2
  # Away from the source tree, so that only the installed package can be imported.
  if (cd "$work" && "$venv/bin/python" - "$venv" <<'PY'
import importlib.metadata, pathlib, sys
import torvek
venv = pathlib.Path(sys.argv[1]).resolve()
where = pathlib.Path(torvek.__file__).resolve()
assert venv in where.parents, f"torvek imported from {where}, not from {venv}"
assert importlib.metadata.version("torvek") == torvek.__version__, (
    importlib.metadata.version("torvek"), torvek.__version__)
print(f"torvek {torvek.__version__} from {where.parent}")
PY
  ) && (cd "$work" && "$venv/bin/python" -m pytest -q -p no:cacheprovider "$@"); then
    echo "ok   $what"
  else
    echo "FAIL $what"
    failures=$((failures + 1))
  fi
}

echo "== pip install --no-build-isolation --no-index <copy>"
"$python" -m venv --system-site-packages "$work/venv-pip"
"$work/venv-pip/bin/python" -m pip install --no-build-isolation --no-index "$work/src" > "$work/pip.log" 2>&1 ||
  { tail -n 40 "$work/pip.log"; exit 1; }
run_checks "$work/venv-pip" "pip install: the installed package passes its tests" "$@"

echo "== python3 -m build --no-isolation --wheel <copy>, and pip install of the wheel"
"$python" -m build --no-isolation --wheel --outdir "$work/dist" "$work/src" > "$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log"; exit 1; }
wheel=$(ls "$work"/dist/torvek-*.whl)
echo "built $(basename "$wheel")"
"$python" -m venv --system-site-packages "$work/venv-wheel"
"$work/venv-wheel/bin/python" -m pip install --no-index "$wheel" > "$work/wheel.log" 2>&1 ||
  { tail -n 40 "$work/wheel.log"; exit 1; }
run_checks "$work/venv-wheel" "wheel: the installed package passes its tests" "$@"

[ "$failures" = 0 ] && echo "test_pip_install: all checks passed"
[ "$failures" = 0 ]
