#!/usr/bin/env bash
# Builds the record-reader fuzzers with clang in their own build directory and runs each one for
# the given number of seconds (default 20). Exits non-zero if any fuzzer finds a crash, a sanitizer
# report or a broken invariant; the reproducer is left in the build directory's artifacts folder.
#
#   records/fuzz/run_fuzzers.sh [SECONDS]      (TORVEK_FUZZ_BUILD_DIR overrides build/readers-fuzz)
set -euo pipefail

seconds="${1:-20}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${TORVEK_FUZZ_BUILD_DIR:-$root/build/readers-fuzz}"
cxx="${CXX_FUZZ:-$(command -v clang++ || command -v clang++-14)}"
cc="${CC_FUZZ:-$(command -v clang || command -v clang-14)}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DTORVEK_BUILD_FUZZERS=ON -DTORVEK_BUILD_TESTS=OFF -DTORVEK_BUILD_PYTHON=OFF \
  -DTORVEK_BUILD_BENCH=OFF -DTORVEK_BUILD_CLI=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target torvek_fuzzers -j"$(nproc)"

originals="$root/data/records/original"
fixtures="$root/records/tests/data"
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{peer_at2,cosmos_v2,csmip_v2,usgs_smc,knet,esm,columns}

# Small seeds from the bundled files. Large originals are cut to a short valid record (first lines
# kept, the stated count edited to match), so the fuzzer starts from inputs that read.
cp "$originals"/elCentro.AT2 "$originals"/elCentro_verification.at2 "$originals"/ANLA196.AT2 "$seeds/peer_at2/"
head -n 30 "$originals/AZF225.AT2" | sed 's/NPTS=  2060/NPTS=   130/' >"$seeds/peer_at2/AZF225_cut.AT2"
head -n 30 "$originals/Oak_2_50_5_FN.AT2" | sed 's/^7997 /115 /' >"$seeds/peer_at2/Oak_cut.AT2"
head -n 30 "$originals/RSN8883_14383980_13849360.AT2" | sed 's/NPTS=  16396/NPTS=    130/' >"$seeds/peer_at2/RSN8883_cut.AT2"
head -n 80 "$originals/us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c" |
  sed 's/^   42000 acceleration/      27 acceleration/' >"$seeds/cosmos_v2/akbmr_cut.V2c"
cp "$fixtures/cosmos_two_channels.V2c" "$seeds/cosmos_v2/"
head -n 60 "$originals/ce36456p_CE36456.V2" | sed 's/^ 3251 POINTS OF ACCEL/  112 POINTS OF ACCEL/' >"$seeds/csmip_v2/coalinga_cut.V2"
cp "$fixtures/csmip_mixed_case_two_channels.V2" "$seeds/csmip_v2/"
head -n 45 "$originals/0111a.smc" | sed 's/^      6001/        80/' >"$seeds/usgs_smc/shafter_cut.smc"
cp "$fixtures/knet_small.EW" "$seeds/knet/"
cp "$fixtures/esm_small.ASC" "$seeds/esm/"
head -n 60 "$originals/Northridge.dat" >"$seeds/columns/Northridge_cut.dat"
head -n 60 "$originals/sct190985.txt" >"$seeds/columns/sct_cut.txt"
head -n 60 "$originals/Northridge_Sylmar_County.dat" >"$seeds/columns/sylmar_cut.dat"
mkdir -p "$seeds/automatic"
cp "$seeds"/*/* "$seeds/automatic/" 2>/dev/null || true

failed=()
for format in automatic peer_at2 cosmos_v2 csmip_v2 usgs_smc knet esm columns; do
  fuzzer="$build/records/fuzz/fuzz_records_$format"
  corpus="$build/corpus/$format"
  artifacts="$build/artifacts/$format"
  mkdir -p "$corpus" "$artifacts"
  log="$build/fuzz_$format.log"
  echo "== fuzz_records_$format for ${seconds}s"
  if "$fuzzer" "$corpus" "$seeds/$format" -max_total_time="$seconds" -max_len=32768 -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" | tail -n 2 || true
  else
    echo "!! fuzz_records_$format failed; see $log and $artifacts"
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -n 5 || true
    failed+=("$format")
  fi
done

if ((${#failed[@]})); then
  echo "fuzzers with findings: ${failed[*]}"
  exit 1
fi
echo "all fuzzers ran ${seconds}s without findings"
