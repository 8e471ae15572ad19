// Writes the golden spectra of a two-column record as exact bit patterns, one file per parameter
// row. Usage: torvek_make_golden RECORD OUTDIR NAME [nsub,damping,ductility ...]
//
// Each line: period index k (1..400), period, strength, found, integrations; the doubles as 16 hex
// digits of their bit pattern, so a comparison is exact and the file survives any printf.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/tests/golden_cases.hpp"
#include "testing/record_io.hpp"
#include "torvek/torvek.hpp"

int main(int argc, char** argv) {
  using namespace torvek;
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s RECORD OUTDIR NAME\n", argv[0]);
    return 2;
  }
  const auto record = testing::load_two_column(argv[1]);
  for (const testing::GoldenCase& c : testing::kGoldenCases) {
    const std::string path = std::string(argv[2]) + "/" + testing::golden_file_name(argv[3], c);
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
      std::perror(path.c_str());
      return 1;
    }
    const Spectrum s = compute_spectrum(record.time, record.accel, {c.nsub, c.damping, c.ductility},
                                        EngineOptions{Engine::reference});
    for (int k = 0; k < kPeriodCount; ++k) {
      const PeriodResult& r = s.periods[k];
      std::fprintf(out, "%d %016" PRIx64 " %016" PRIx64 " %d %d\n", k + 1, testing::bits(r.period),
                   testing::bits(r.strength), r.found ? 1 : 0, r.integrations);
    }
    std::fclose(out);
    std::printf("wrote %s\n", path.c_str());
  }
  return 0;
}
