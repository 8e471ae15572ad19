// The memory an analysis of one record plans for, before it prepares anything, and the refusal of
// one that cannot fit a budget.
//
// Every analysis that integrates a record (constant-strength spectra, response histories,
// collapse spectra) holds the record sub-divided --nsub times (its time and acceleration) and the
// step table of that prepared record, made once and shared by all its periods and threads; a
// response history also returns some columns of one value per prepared point. Those grow with the
// record's length times nsub and dominate the working set; the rest (per period, per thread) is
// bounded whatever the length. So a front end can check a budget from the record's length alone and
// refuse, with the figure, a record that cannot fit, before anything is prepared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvek {

struct AnalysisMemory {
  std::int64_t prepared_points = 0;
  std::uint64_t bytes_per_point = 0;  // the prepared record, its step table and any columns
  std::uint64_t bytes = 0;            // prepared_points x bytes_per_point
};

// The per-point columns of a response history (torvek::ResponseHistory: time, ground acceleration,
// displacement, velocity, absolute acceleration, spring force, plastic displacement and five
// energies).
inline constexpr std::size_t kResponseHistoryColumns = 12;

// A record of `samples` samples at `nsub` (the routine's convention, as prepared_length takes it),
// with `columns` arrays of one double per prepared point besides (a response history's).
AnalysisMemory analysis_memory(std::size_t samples, std::int32_t nsub, std::size_t columns = 0);

// Empty when the plan fits `budget` bytes, or when the record is too long to be prepared at all
// (the preparation refuses it, with its own reason); otherwise why not, with the figure, in the words of
// the front end's options: "the analysis needs 16 MiB (467400 prepared points at --nsub 300, 32
// bytes each), more than the --max-memory budget of 10 MiB".
std::string memory_refusal(const AnalysisMemory& plan, std::uint64_t budget, std::int32_t nsub,
                           std::string_view nsub_name, std::string_view budget_name);

}  // namespace torvek
