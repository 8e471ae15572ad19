#!/usr/bin/env bash
# Builds the record-reader fuzzers with clang in their own build directory and runs each one for
# the given number of seconds (default 20), or until RUNS inputs have been tried. Exits non-zero if
# any fuzzer finds a crash, a sanitizer report or a broken invariant; the reproducer is left in the
# build directory's artifacts folder. Each fuzzer's executions are printed at the end.
#
#   records/fuzz/run_fuzzers.sh [SECONDS [RUNS]]
#
# SECONDS 0 means no time limit (then give RUNS). A nightly-length campaign, at least 10^7 inputs
# per reader, all eight side by side:
#
#   TORVEK_FUZZ_PARALLEL=8 records/fuzz/run_fuzzers.sh 0 10000000
#
# One core does about 1,000 inputs a second for the `automatic` fuzzer (every detector, then the
# reader it picks, on inputs up to 32 KB), 3,000 to 20,000 for the others, so the campaign takes
# about three hours on eight cores, most of it the `automatic` one (10 to 60 minutes the others).
#
# The corpus of each fuzzer is kept in build/readers-fuzz/corpus/FORMAT between runs, so every run
# continues where the last left off. TORVEK_FUZZ_PARALLEL runs that many fuzzers at once (default
# 1; each takes one core and up to 2 GB); TORVEK_FUZZ_BUILD_DIR overrides build/readers-fuzz;
# TORVEK_FUZZ_JOBS the build's parallel jobs (default 3).
set -euo pipefail

seconds="${1:-20}"
runs="${2:--1}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${TORVEK_FUZZ_BUILD_DIR:-$root/build/readers-fuzz}"
cxx="${CXX_FUZZ:-$(command -v clang++ || command -v clang++-14)}"
cc="${CC_FUZZ:-$(command -v clang || command -v clang-14)}"

mkdir -p "$build"  # its configure log sits beside it, so a fresh tree needs the folder first
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DTORVEK_BUILD_FUZZERS=ON -DTORVEK_BUILD_TESTS=OFF -DTORVEK_BUILD_PYTHON=OFF \
  -DTORVEK_BUILD_BENCH=OFF -DTORVEK_BUILD_CLI=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target torvek_fuzzers -j"${TORVEK_FUZZ_JOBS:-3}"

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
  sed 's/^   42000 acceleration/      27 acceleration/; s/approx  210 secs/approx    0 secs/' \
    >"$seeds/cosmos_v2/akbmr_cut.V2c"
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

# One fuzzer: its own corpus, artifacts and log; the status file says how it ended.
run_one() {
  local format="$1"
  local fuzzer="$build/records/fuzz/fuzz_records_$format"
  local corpus="$build/corpus/$format"
  local artifacts="$build/artifacts/$format"
  local log="$build/fuzz_$format.log"
  mkdir -p "$corpus" "$artifacts"
  if "$fuzzer" "$corpus" "$seeds/$format" -max_total_time="$seconds" -runs="$runs" \
      -max_len=32768 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" \
      -print_final_stats=1 >"$log" 2>&1; then
    echo ok >"$build/fuzz_$format.status"
  else
    echo failed >"$build/fuzz_$format.status"
  fi
}

formats=(automatic peer_at2 cosmos_v2 csmip_v2 usgs_smc knet esm columns)
parallel="${TORVEK_FUZZ_PARALLEL:-1}"
echo "== ${#formats[@]} fuzzers, ${parallel} at a time, ${seconds}s each (0: no limit), runs $runs (-1: no limit)"
for format in "${formats[@]}"; do rm -f "$build/fuzz_$format.status"; done
for format in "${formats[@]}"; do
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
  run_one "$format" &
done
wait

failed=()
total=0
for format in "${formats[@]}"; do
  log="$build/fuzz_$format.log"
  executed="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  printf '%-28s %12s executions\n' "fuzz_records_$format" "${executed:-?}"
  total=$((total + ${executed:-0}))
  if [[ "$(cat "$build/fuzz_$format.status" 2>/dev/null)" != ok ]]; then
    echo "!! fuzz_records_$format failed; see $log and $build/artifacts/$format"
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -n 5 || true
    failed+=("$format")
  fi
done
echo "total: $total executions"

if ((${#failed[@]})); then
  echo "fuzzers with findings: ${failed[*]}"
  exit 1
fi
echo "all fuzzers ran without findings"
