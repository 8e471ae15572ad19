/*
 * Declares the --max-memory option and turns its value into a yes or no for one record. The
 * estimate from analysis_memory is set against the budget in bytes, and the refusal comes back as
 * text instead of being thrown or printed.
 */
#include "memory_option.hpp"

#include "strict_options.hpp"
#include "torvek/analysis_memory.hpp"
#include "torvek/memory_budget.hpp"
#include "torvek/parameters.hpp"

namespace torvek::cli {

CLI::Option* add_max_memory_option(CLI::App& command, std::size_t& mib) {
  return add_whole_option(command, "--max-memory", mib, parameters::check_max_memory,
                          "Working-set budget in MiB (default: 3/4 of the physical memory): a "
                          "record whose prepared copy cannot fit is refused before anything of it "
                          "is computed")
      ->type_name("MIB");
}

std::uint64_t memory_budget_bytes(std::size_t mib) {
  // Widened before the shift so that it is done in 64 bits: 512 MiB gives 536870912 bytes.
  return mib != 0 ? std::uint64_t{mib} << 20 : default_memory_budget();
}

std::string refuse_over_budget(const std::string& file, std::size_t samples, std::int32_t nsub,
                               std::size_t columns, std::size_t mib) {
  const std::string why = memory_refusal(analysis_memory(samples, nsub, columns),
                                         memory_budget_bytes(mib), nsub, "--nsub", "--max-memory");
  // An empty reason is passed on as it is, so callers test for an empty string.
  return why.empty() ? why : file + ": " + why + "; nothing computed";
}

}  // namespace torvek::cli
