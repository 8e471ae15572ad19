// Statistics of a suite's constant-strength spectra (torvek ductility --summary): per damping,
// strength value and period, how the records' ductility demands, Cy, R, dy, du and C are spread,
// with the statistics of torvek/suite_statistics.hpp; the spectra are computed on the records in g,
// so the lengths are in m whatever units the records were read in.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "torvek/ductility.hpp"
#include "torvek/records.hpp"

namespace torvek::cli {

struct DuctilitySummaryInput {
  std::string record;  // name
  double damping = 0;
  // Computed on the record in g (torvek/units_policy.hpp); points: period-major, one per value.
  const DuctilitySpectrum* spectrum = nullptr;
};

struct DuctilitySummaryRequest {
  std::vector<DuctilitySummaryInput> spectra;
  std::vector<double> damping;  // in the order given
  std::vector<double> values;   // the strengths as given, in the order given
  std::string measure;          // R, cy or strength: the values' column
  bool json = false;
};

// Returns false when a write failed (the caller reports errno).
bool write_ductility_summary(const DuctilitySummaryRequest& request, std::string_view version,
                             std::FILE* out);

}  // namespace torvek::cli
