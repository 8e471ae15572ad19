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
fi

# The .deb installs under /usr and declares what it runs on.
grep -q '^/usr/include/torvek/torvek.h$' "$work/deb.list" || { echo "FAIL the .deb does not install under /usr"; failures=$((failures + 1)); }
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in *libc6*) ;; *) echo "FAIL the .deb does not depend on libc6: '$depends'"; failures=$((failures + 1)) ;; esac
echo "$(basename "$deb"): Depends: $depends"
echo "$(basename "$tgz"): $(wc -l < "$work/tgz.list") entries"

[ "$failures" = 0 ] && echo "test_packages: all checks passed"
[ "$failures" = 0 ]
