#!/usr/bin/env bash
# Installs the Debian packages torvek needs, if any is missing: those to build it and run its tests,
# and with --all also those of the fuzzers, of the Windows DLLs under wine and of the web page.
# Runs apt-get update (once) only when something has to be installed, so calling it again costs
# nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

lists=(.ci/apt-packages)
[ "${1:-}" = "--all" ] && lists+=(.ci/apt-packages-extra)

missing=()
needs_i386=0
for list in "${lists[@]}"; do
  while read -r pkg; do
    case "$pkg" in ''|'#'*) continue ;; esac
    [[ "$pkg" == *:i386 ]] && needs_i386=1
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < "$list"
done

# The web page's build and tests need node and npm. A machine may have them from elsewhere
# (NodeSource, say) under the same command names; Debian's are installed only where none is.
if [ "${1:-}" = "--all" ]; then
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
if [ "$needs_i386" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
