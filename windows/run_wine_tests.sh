#!/usr/bin/env bash
# Builds torvek.dll for 64-bit and 32-bit Windows with mingw-w64, together with the Windows host
# test, writes the expected results with the Linux libtorvek.so (checked against driver/tests/golden on
# the way), and runs the host test under wine on both DLLs. Exits non-zero on any difference.
#
#   windows/run_wine_tests.sh
#
# Environment:
#   TORVEK_LINUX_BUILD   a configured Linux build tree to take libtorvek.so from (for example
#                        build/release); default build/install-test, configured here if needed
#   TORVEK_WINE_INSTALL  1 (the default when running as root): install the missing Debian
#                        packages (mingw-w64 compilers, wine, wine64, wine32:i386); 0: only report them
#
# Every wine process writes to files, never to a pipe: wine leaves background processes
# (wineserver, services) holding inherited descriptors, and a pipe would not close until they end.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
linux_build=${TORVEK_LINUX_BUILD:-$root/build/install-test}
case $linux_build in /*) ;; *) linux_build=$root/$linux_build ;; esac

passed=0
failed=0
pass() { echo "ok   $*"; passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
die() { echo "run_wine_tests: $*" >&2; exit 2; }

# ---------------------------------------------------------------------------------------------
# Packages. Debian's i386 wine needs the i386 architecture and a package-list update of its own.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

needed=()
for p in g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386; do
  installed "$p" || needed+=("$p")
done
if [ ${#needed[@]} -gt 0 ]; then
  want_install=${TORVEK_WINE_INSTALL:-$([ "$(id -u)" = 0 ] && echo 1 || echo 0)}
  [ "$want_install" = 1 ] || die "missing Debian packages: ${needed[*]}"
  echo "== installing ${needed[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update > /dev/null
  apt-get install -y --no-install-recommends "${needed[@]}" > /dev/null
fi

# ---------------------------------------------------------------------------------------------
# Builds. Output goes to logs; a failing step shows the end of its log.
run_logged() {  # run_logged LOG COMMAND...
  local log=$1
  shift
  if ! "$@" > "$log" 2>&1; then
    tail -n 40 "$log"
    die "failed: $* (log: $log)"
  fi
}

build_windows() {  # build_windows DIR TOOLCHAIN
  local dir=$1 toolchain=$2
  mkdir -p "$dir"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    run_logged "$dir/configure.log" cmake -S "$root" -B "$dir" --toolchain "$root/cmake/$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DTORVEK_BUILD_TESTS=OFF -DTORVEK_BUILD_BENCH=OFF \
      -DTORVEK_BUILD_PYTHON=OFF -DTORVEK_BUILD_CLI=OFF
  fi
  # torvek_dll_post_link checks the export and import tables after every link.
  run_logged "$dir/build.log" cmake --build "$dir" -j"$jobs" --target torvek_dll_post_link torvek_host_test
}

echo "== building torvek.dll (64-bit and 32-bit) and host_test.exe"
build_windows "$root/build/mingw64" mingw-w64-x86_64.cmake
build_windows "$root/build/mingw32" mingw-w64-i686.cmake

echo "== writing the expected results with the Linux library ($linux_build)"
mkdir -p "$linux_build"
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
  run_logged "$linux_build/configure.log" cmake -S "$root" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release \
    -DTORVEK_BUILD_TESTS=OFF -DTORVEK_BUILD_BENCH=OFF -DTORVEK_BUILD_PYTHON=OFF -DTORVEK_BUILD_CLI=OFF
fi
run_logged "$linux_build/make_expected-build.log" cmake --build "$linux_build" -j"$jobs" --target torvek_make_expected
cases=$root/build/mingw64/wine-cases.txt
if "$linux_build/torvek_make_expected" "$root/data/records/elcentro1940_ns_dt002.txt" "$root/driver/tests/golden" \
    "$cases" > "$root/build/mingw64/make_expected.log" 2>&1; then
  pass "libtorvek.so reproduces driver/tests/golden"
else
  cat "$root/build/mingw64/make_expected.log"
  fail "libtorvek.so reproduces driver/tests/golden"
  [ -s "$cases" ] || die "no cases file"
fi

for bits in 64 32; do
  objdump=$([ $bits = 64 ] && echo x86_64-w64-mingw32-objdump || echo i686-w64-mingw32-objdump)
  dll=$root/build/mingw$bits/driver/torvek.dll
  exports=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk 'NR > 1 && NF { print $NF }' | tr '\n' ' ')
  imports=$("$objdump" -p "$dll" | awk '/DLL Name:/ { print $3 }' | tr '\n' ' ')
  echo "   torvek.dll ($bits-bit) exports: ${exports}imports: $imports"
done

# ---------------------------------------------------------------------------------------------
# wine, in a prefix of its own that is removed at the end.
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/torvek-wine.XXXXXX")
export WINEDEBUG=-all
# No Mono or Gecko installers, no menu entries: nothing that needs a network or a display.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k > /dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

echo "== wine prefix $WINEPREFIX"
timeout 300 wine wineboot --init > "$root/build/mingw64/wineboot.log" 2>&1 || {
  tail -n 20 "$root/build/mingw64/wineboot.log"
  die "wineboot failed"
}
timeout 300 wineserver -w || true
# Calls of MessageBoxA are traced (with +relay, below) to see which way a diagnostic went.
timeout 120 wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /d user32.MessageBoxA /f \
  > "$root/build/mingw64/wine-reg.log" 2>&1 || die "cannot set up the MessageBoxA trace"

# run_host BITS NAME EXPECTED_STATUS ARGS...: runs host_test.exe from a folder holding it, the DLL
# and the cases file, so that LoadLibrary("torvek.dll") finds this build's DLL beside the program.
run_host() {
  local bits=$1 name=$2 expected=$3
  shift 3
  local dir=$root/build/mingw$bits/wine-run
  mkdir -p "$dir"
  cp "$root/build/mingw$bits/host_test.exe" "$root/build/mingw$bits/driver/torvek.dll" "$dir/"
  cp "$cases" "$dir/cases.txt"
  local status=0
  (cd "$dir" && timeout 900 wine host_test.exe "$@" > "$name.out" 2> "$name.err") || status=$?
  host_status=$status
  host_out=$dir/$name.out
  host_err=$dir/$name.err
  [ "$status" = "$expected" ]
}

for bits in 64 32; do
  echo "== $bits-bit torvek.dll under wine"
  if run_host $bits cases 0 torvek.dll cases.txt; then
    sed 's/^/   /' "$host_out"
    pass "$bits-bit: every case bit-identical to Linux"
  else
    sed 's/^/   /' "$host_out" "$host_err"
    fail "$bits-bit: host_test exited with $host_status"
  fi

  # The fatal memory failures end the host process with their code as exit status, and show the
  # diagnostic on stderr in a console program, in a message window in a program without console
  # and stderr. (There is no display here: the window fails to open and the process still ends.)
  fatal_cases="overflow:179:Cannot allocate array - overflow on array size calculation."
  # Only a 32-bit process is sure to fail two 2 GiB allocations; a 64-bit one might get them.
  [ $bits = 32 ] && fatal_cases="$fatal_cases|memory:41:insufficient virtual memory"
  IFS='|' read -r -a fatal_list <<< "$fatal_cases"
  for entry in "${fatal_list[@]}"; do
    which=${entry%%:*}
    rest=${entry#*:}
    code=${rest%%:*}
    text=${rest#*:}
    if WINEDEBUG=-all,+relay run_host $bits "fatal-$which" "$code" torvek.dll --fatal "$which" &&
        grep -qF "torvek: severe ($code): $text" "$host_err" && ! grep -q 'user32\.MessageBoxA(' "$host_err"; then
      pass "$bits-bit: $which ends the process with status $code and \"$text\" on stderr"
    else
      sed 's/^/   /' "$host_out" "$host_err"
      fail "$bits-bit: $which: exit status $host_status, wanted $code with \"$text\" on stderr"
    fi
    if WINEDEBUG=-all,+relay run_host $bits "fatal-gui-$which" "$code" torvek.dll --fatal-gui "$which" &&
        grep -qF "\"severe ($code): $text\"" "$host_err" && grep -q 'user32\.MessageBoxA(' "$host_err" &&
        ! grep -qF "torvek: severe" "$host_err"; then
      pass "$bits-bit: $which without console or stderr: status $code, \"$text\" in a message window"
    else
      sed 's/^/   /' "$host_out" "$host_err"
      fail "$bits-bit: $which without console or stderr: exit status $host_status, wanted $code and a MessageBoxA call"
    fi
  done
done

# ---------------------------------------------------------------------------------------------
# The .zip packages: what a Windows user unpacks. A C program compiled against the unpacked header
# and import library (the link-time route, next to LoadLibrary) must run with the unpacked DLL.
for bits in 64 32; do
  dir=$root/build/mingw$bits
  triplet=$([ $bits = 64 ] && echo x86_64-w64-mingw32 || echo i686-w64-mingw32)
  rm -rf "$dir/package" "$dir/unpacked"
  run_logged "$dir/cpack.log" cpack --config "$dir/CPackConfig.cmake" -G ZIP -B "$dir/package"
  zip=$(ls "$dir"/package/torvek-*.zip)
  mkdir -p "$dir/unpacked"
  (cd "$dir/unpacked" && cmake -E tar xf "$zip")
  top=$(ls -d "$dir"/unpacked/*/)
  missing=""
  for f in bin/torvek.dll lib/libtorvek.dll.a include/torvek/torvek.h share/torvek/windows/torvek.def \
           share/torvek/windows/distribution.md lib/cmake/torvek/torvekConfig.cmake lib/pkgconfig/torvek.pc; do
    [ -e "$top/$f" ] || missing="$missing $f"
  done
  if [ -z "$missing" ] && cmp -s "$top/bin/torvek.dll" "$dir/driver/torvek.dll"; then
    pass "$bits-bit: $(basename "$zip") holds the DLL, import library, header and .def file"
  else
    fail "$bits-bit: $(basename "$zip") lacks:${missing:- (the DLL differs from the build)}"
    continue
  fi
  run_dir=$dir/wine-linked
  rm -rf "$run_dir" && mkdir -p "$run_dir"
  if "$triplet-gcc-posix" -O2 -static -I"$top/include" -o "$run_dir/c_consumer.exe" \
       "$root/packaging/consumer/c_consumer.c" "$top/lib/libtorvek.dll.a" > "$run_dir/build.log" 2>&1; then
    cp "$top/bin/torvek.dll" "$run_dir/"
    status=0
    (cd "$run_dir" && timeout 300 wine c_consumer.exe > c_consumer.out 2> c_consumer.err) || status=$?
    if [ $status = 0 ]; then
      pass "$bits-bit: a program linked with the zip's import library calls TORVEK ($(cat "$run_dir/c_consumer.err"))"
    else
      sed 's/^/   /' "$run_dir/c_consumer.err"
      fail "$bits-bit: c_consumer.exe linked with the zip's import library exited with $status"
    fi
  else
    sed 's/^/   /' "$run_dir/build.log"
    fail "$bits-bit: c_consumer.c does not link against the zip's import library"
  fi
done

timeout 300 wineserver -w || true
echo "wine: $passed passed, $failed failed"
[ "$failed" = 0 ]
