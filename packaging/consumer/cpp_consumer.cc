// Uses the installed C++ API the way a C++ program does: reads a record with the record readers,
// computes spectra with compute_spectrum and compute_batch (threads), and checks that every path
// gives the same bits as the C routine TORVEK from the installed shared library.
//
//   cpp_consumer <two-column record file>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include <torvek/batch.hpp>
#include <torvek/records.hpp>
#include <torvek/torvek.hpp>
#include <torvek/torvek.h>

namespace {

std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Entries the C routine wrote (k + 1 for period k) against the C++ result of the same spectrum.
int compare(const char* what, const torvek::Spectrum& s, const std::vector<double>& period,
            const std::vector<double>& strength, double marker) {
  int differences = 0;
  for (int k = 1; k <= torvek::kPeriodCount; ++k) {
    const torvek::PeriodResult& r = s.periods[k - 1];
    const bool same =
        r.found ? bits(period[k]) == bits(r.period) && bits(strength[k]) == bits(r.strength)
                : period[k] == marker && strength[k] == marker;
    if (!same && differences++ == 0)
      std::printf("FAIL %s: period %d differs from TORVEK\n", what, k);
  }
  return differences;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <two-column record file>\n", argv[0]);
    return 2;
  }
  try {
    torvek::records::ReadOptions options;
    options.format = "columns";
    const torvek::records::Record record = torvek::records::read_record(argv[1], options);
    const auto npts = static_cast<std::int32_t>(record.time.size());
    std::printf("read %s: %d samples (%s)\n", record.name.c_str(), npts,
                record.format.c_str());

    const torvek::SpectrumParameters parameters{2, 0.05, 2.0};
    const double marker = -1.0;
    std::vector<double> period(401, marker), strength(401, marker);
    TORVEK(record.time.data(), record.accel.data(), period.data(), strength.data(), npts,
           parameters.nsub, parameters.damping_ratio, parameters.target_ductility);

    int failures = 0;
    const torvek::Spectrum single = torvek::compute_spectrum(record.time, record.accel, parameters);
    failures += compare("compute_spectrum", single, period, strength, marker);

    const std::vector<torvek::BatchRecord> records{{record.time, record.accel}};
    const std::vector<double> dampings{0.05}, ductilities{1.0, 2.0, 4.0};
    const auto jobs = torvek::cross_jobs(records.size(), parameters.nsub, dampings, ductilities);
    torvek::BatchOptions batch_options;
    batch_options.threads = 3;
    const auto results = torvek::compute_batch(records, jobs, batch_options);
    if (results.size() != 3 || !results[1].spectrum) {
      std::puts("FAIL compute_batch did not return the three spectra");
      ++failures;
    } else {
      failures += compare("compute_batch", *results[1].spectrum, period, strength, marker);
    }

    int found = 0;
    for (const auto& r : single.periods) found += r.found;
    std::printf("cpp_consumer: %d periods found, %d failures\n", found, failures);
    return failures == 0 && found > 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::printf("FAIL %s\n", e.what());
    return 1;
  }
}
