#include "torvek/analysis_memory.hpp"

#include <algorithm>

#include "driver/prepare_record.hpp"
#include "oscillator/step_coefficients.hpp"

namespace torvek {

AnalysisMemory analysis_memory(std::size_t samples, std::int32_t nsub, std::size_t columns) {
  AnalysisMemory m;
  m.prepared_points = prepared_length(static_cast<std::int64_t>(samples), nsub);
  // The prepared record's time and acceleration and the step table's entry per point (its
  // coefficients per distinct step length are a few kilobytes for a record sampled at a fixed
  // interval), and the columns.
  m.bytes_per_point = 2 * sizeof(double) + sizeof(StoredStep) + columns * sizeof(double);
  m.bytes =
      static_cast<std::uint64_t>(std::max<std::int64_t>(m.prepared_points, 0)) * m.bytes_per_point;
  return m;
}

std::string memory_refusal(const AnalysisMemory& plan, std::uint64_t budget, std::int32_t nsub,
                           std::string_view nsub_name, std::string_view budget_name) {
  // A record too long to prepare at all is refused by the preparation, which says why.
  if (plan.bytes <= budget || !preparable_length(plan.prepared_points)) return {};
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  return "the analysis needs " + std::to_string((plan.bytes + kMiB - 1) / kMiB) + " MiB (" +
         std::to_string(plan.prepared_points) + " prepared points at " + std::string(nsub_name) +
         " " + std::to_string(nsub) + ", " + std::to_string(plan.bytes_per_point) +
         " bytes each), more than the " + std::string(budget_name) + " budget of " +
         std::to_string(budget / kMiB) + " MiB";
}

}  // namespace torvek
