// --max-memory of the commands that prepare records, and their refusal of a record that cannot fit
// it, before anything of it is prepared (torvek/analysis_memory.hpp holds the rule).
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace torvek::cli {

// --max-memory MIB into `mib` (0, the default: torvek::default_memory_budget()).
CLI::Option* add_max_memory_option(CLI::App& command, std::size_t& mib);

// The budget in bytes that `mib` stands for.
std::uint64_t memory_budget_bytes(std::size_t mib);

// Empty when the analysis of a record of `samples` samples at `nsub` (with `columns` per-point
// arrays besides) fits the budget; otherwise "FILE: the analysis needs ... ; nothing computed".
std::string refuse_over_budget(const std::string& file, std::size_t samples, std::int32_t nsub,
                               std::size_t columns, std::size_t mib);

}  // namespace torvek::cli
