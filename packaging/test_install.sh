#!/usr/bin/env bash
# Installs a torvek build into a temporary prefix, moves the installed tree elsewhere (everything in
# it must be relative to its own location), and builds and runs consumers against the moved tree:
# with find_package (packaging/consumer) and with pkg-config. Run by ctest as install_tree.
#
#   packaging/test_install.sh <build dir> [C compiler] [C++ compiler]
set -euo pipefail

build=$(cd "$1" && pwd)
cc=${2:-cc}
cxx=${3:-c++}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$here")
record=$source_dir/data/records/elcentro1940_ns_dt002.txt

work=$(mktemp -d "${TMPDIR:-/tmp}/torvek-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command with its output in a log
  local what=$1
  shift
  local log
  log=$work/log.$RANDOM
  if "$@" > "$log" 2>&1; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    sed 's/^/     /' "$log" | tail -n 30
    failures=$((failures + 1))
  fi
}

echo "== cmake --install $build --prefix <tmp>/staged, then moved to <tmp>/moved"
cmake --install "$build" --prefix "$work/staged" > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
mv "$work/staged" "$work/moved"
prefix=$work/moved
libdir=$(cd "$prefix" && ls -d lib*/pkgconfig | head -n 1 | xargs dirname)

expect_files() {
  local missing=0
  for f in include/torvek/torvek.h include/torvek/torvek.hpp include/torvek/batch.hpp \
           include/torvek/records.hpp "$libdir/libtorvek.so" "$libdir/libtorvek_cpp.a" \
           "$libdir/cmake/torvek/torvekConfig.cmake" "$libdir/cmake/torvek/torvekConfigVersion.cmake" \
           "$libdir/pkgconfig/torvek.pc" "$libdir/pkgconfig/torvek-cpp.pc"; do
    [ -e "$prefix/$f" ] || { echo "missing $f"; missing=1; }
  done
  # Nothing of the build or source tree may leak into the installed package files.
  if grep -rlF -e "$build" -e "$source_dir/" -e "$work/staged" "$prefix/$libdir/cmake" "$prefix/$libdir/pkgconfig"; then
    echo "absolute build, source or staging paths in the files above"
    missing=1
  fi
  # The shared library exports TORVEK and nothing else.
  local exported
  exported=$(nm -D --defined-only "$prefix/$libdir/libtorvek.so" | awk '{ print $NF }' | tr '\n' ' ')
  [ "$exported" = "TORVEK " ] || { echo "libtorvek.so exports: $exported"; missing=1; }
  return $missing
}
check "installed tree: headers, libraries, CMake and pkg-config files, relative paths only" expect_files

if [ -f "$build/CMakeCache.txt" ] && grep -q '^TORVEK_BUILD_CLI:BOOL=ON' "$build/CMakeCache.txt" &&
   [ -e "$build/cli/torvek" ]; then
  check "installed command line runs (torvek --help)" "$prefix/bin/torvek" --help
fi

# The Python package, imported from the moved tree by the interpreter it was built for, away from
# the build tree, and giving the same strengths as the C++ consumer's spectrum below.
if [ -f "$build/CMakeCache.txt" ] && grep -q '^TORVEK_BUILD_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
  python=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
  pythondir=$(sed -n 's/^TORVEK_INSTALL_PYTHONDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
  check "installed Python package imports from $pythondir and computes a spectrum" \
        env -u PYTHONPATH PYTHONPATH="$prefix/$pythondir" PYTHONDONTWRITEBYTECODE=1 "$python" -c "
import os, sys, torvek
assert torvek.__file__.startswith('$prefix/'), torvek.__file__
s = torvek.spectrum(torvek.read_record('$record'), ductility=4, nsub=1)
assert s.found.sum() > 300 and abs(s.period[99] - 1.0) < 1e-6, s
print(torvek.__version__, s)"
fi

# find_package: the C routine through torvek::torvek and the C++ API through torvek::cpp.
consumer_build() {
  cmake -S "$here/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release &&
    cmake --build "$work/consumer" -j2
}
check "find_package(torvek): configure and build packaging/consumer" consumer_build
check "find_package: c_consumer (torvek::torvek) runs" \
      sh -c "'$work/consumer/c_consumer' > '$work/c_cmake.out'"
check "find_package: cpp_consumer (torvek::cpp) reads a record and matches TORVEK bit for bit" \
      "$work/consumer/cpp_consumer" "$record"

# pkg-config, with only the moved tree on its search path.
export PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig
unset PKG_CONFIG_PATH
check "pkg-config resolves torvek inside the moved tree" \
      sh -c "[ \"\$(cd \"\$(pkg-config --variable=includedir torvek)\" && pwd -P)\" = \"\$(cd '$prefix/include' && pwd -P)\" ]"
pc_build() {
  # shellcheck disable=SC2046
  "$cc" -O2 -o "$work/c_pc" "$here/consumer/c_consumer.c" $(pkg-config --cflags --libs torvek) -lm &&
  # shellcheck disable=SC2046
  "$cxx" -O2 -std=c++20 -o "$work/cpp_pc" "$here/consumer/cpp_consumer.cc" \
         $(pkg-config --cflags --libs torvek-cpp torvek)
}
check "pkg-config: build c_consumer (torvek) and cpp_consumer (torvek-cpp)" pc_build
pc_libdir=$(pkg-config --variable=libdir torvek)
check "pkg-config: c_consumer runs and prints the same spectrum as the find_package build" \
      sh -c "LD_LIBRARY_PATH='$pc_libdir' '$work/c_pc' > '$work/c_pc.out' && cmp '$work/c_pc.out' '$work/c_cmake.out'"
check "pkg-config: cpp_consumer runs" env LD_LIBRARY_PATH="$pc_libdir" "$work/cpp_pc" "$record"

if [ "$failures" -ne 0 ]; then
  echo "test_install: $failures check(s) failed"
  exit 1
fi
echo "test_install: all checks passed"
