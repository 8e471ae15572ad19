// Statistics of a suite's constant-strength spectra (torvek ductility --summary): per damping,
// strength value and period, how the records' ductility demands, Cy, R, dy, du and C are spread,
// with the statistics of torvek/suite_statistics.hpp; lengths in m whatever the records' units.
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
  records::Unit unit = records::Unit::g;
  double damping = 0;
  const DuctilitySpectrum* spectrum = nullptr;  // points: period-major, one per value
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
