#!/usr/bin/env bash
# Makes the Linux packages of a build with CPack (.deb and .tar.gz) in a temporary folder and checks
# what they hold. Run by ctest as packages.
#
#   packaging/test_packages.sh <build dir>
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/torvek-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$work/out") > "$work/cpack.log" 2>&1 ||
  { tail -n 40 "$work/cpack.log"; exit 1; }

failures=0
deb=$(ls "$work"/out/torvek_*.deb)
python_deb=$(ls "$work"/out/python3-torvek_*.deb 2>/dev/null || true)
tgz=$(ls "$work"/out/torvek-*.tar.gz)
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' > "$work/deb.list"
tar -tzf "$tgz" | sed 's|^[^/]*/|/|' > "$work/tgz.list"

for f in include/torvek/torvek.h include/torvek/torvek.hpp lib/libtorvek_cpp.a \
         lib/cmake/torvek/torvekConfig.cmake lib/pkgconfig/torvek.pc lib/pkgconfig/torvek-cpp.pc; do
  grep -q "/$f\$" "$work/deb.list" || { echo "FAIL $(basename "$deb") lacks $f"; failures=$((failures + 1)); }
  grep -q "/$f\$" "$work/tgz.list" || { echo "FAIL $(basename "$tgz") lacks $f"; failures=$((failures + 1)); }
done
for list in deb tgz; do
  grep -q '/lib/libtorvek\.so\.[0-9]' "$work/$list.list" || { echo "FAIL the $list package lacks libtorvek.so"; failures=$((failures + 1)); }
done
if grep -q '^TORVEK_BUILD_CLI:BOOL=ON' "$build/CMakeCache.txt" && [ -e "$build/cli/torvek" ]; then
  grep -q '/bin/torvek$' "$work/deb.list" || { echo "FAIL the .deb lacks bin/torvek"; failures=$((failures + 1)); }
  # PNG plots load cairo when one is drawn, which dpkg-shlibdeps cannot see in the binary.
  case $(dpkg-deb -f "$deb" Recommends) in *libcairo2*) ;; *) echo "FAIL the .deb does not recommend libcairo2"; failures=$((failures + 1)) ;; esac
fi

# The .deb installs under /usr and declares what it runs on.
grep -q '^/usr/include/torvek/torvek.h$' "$work/deb.list" || { echo "FAIL the .deb does not install under /usr"; failures=$((failures + 1)); }
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in *libc6*) ;; *) echo "FAIL the .deb does not depend on libc6: '$depends'"; failures=$((failures + 1)) ;; esac
echo "$(basename "$deb"): Depends: $depends"
echo "$(basename "$tgz"): $(wc -l < "$work/tgz.list") entries"

# The Python package is a .deb of its own, for the Python it was built for, and in the tarball.
if grep -q '^TORVEK_BUILD_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
  if [ -z "$python_deb" ]; then
    echo "FAIL no python3-torvek .deb was made"; failures=$((failures + 1))
  else
    dpkg-deb -c "$python_deb" | awk '{ print $NF }' | sed 's|^\./|/|' > "$work/python_deb.list"
    for f in __init__.py _errors.py _table.py _validate.py plot.py dask.py summary.py '_core\.cpython-[0-9]*-.*\.so'; do
      grep -q "^/usr/lib/python3/dist-packages/torvek/$f\$" "$work/python_deb.list" ||
        { echo "FAIL $(basename "$python_deb") lacks torvek/$f"; failures=$((failures + 1)); }
      grep -q "/lib/python3/dist-packages/torvek/$f\$" "$work/tgz.list" ||
        { echo "FAIL $(basename "$tgz") lacks torvek/$f"; failures=$((failures + 1)); }
    done
    if grep -q 'dist-packages' "$work/deb.list"; then
      echo "FAIL the Python package is also in $(basename "$deb")"; failures=$((failures + 1))
    fi
    python_depends=$(dpkg-deb -f "$python_deb" Depends)
    case $python_depends in *python3-numpy*"python3 (<< "*|*"python3 (<< "*python3-numpy*) ;;
      *) echo "FAIL python3-torvek does not depend on python3-numpy and one Python minor version: '$python_depends'"; failures=$((failures + 1)) ;;
    esac
    echo "$(basename "$python_deb"): Depends: $python_depends"
  fi
fi

[ "$failures" = 0 ] && echo "test_packages: all checks passed"
[ "$failures" = 0 ]
