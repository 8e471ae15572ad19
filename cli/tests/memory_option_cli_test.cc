// --max-memory on the commands that prepare records besides `spectrum`: a record whose prepared
// copy cannot fit the budget is refused before any of it is computed, with the figure the library
// plans (exit 3, no output file); the same run within a budget gives the table of an unbounded run.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/program_run.hpp"
#include "torvek/analysis_memory.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kProgram = TORVEK_CLI;
const fs::path kElCentro = fs::path(TORVEK_RECORDS_DIR) / "elcentro1940_ns_dt002.txt";
constexpr std::size_t kElCentroSamples = 1559;

using Outcome = torvek::testing::ProgramOutcome;

class MaxMemory : public torvek::testing::ProgramTest {};

TEST_F(MaxMemory, EveryCommandThatPreparesARecordRefusesOneThatCannotFit) {
  struct Case {
    std::string command;
    std::vector<std::string> args;  // besides the record, --nsub and -o
    std::size_t columns;            // per-point arrays the command returns besides the record
  };
  const std::vector<Case> cases = {
      {"ductility", {"--R", "4", "--periods", "0.5,1"}, 0},
      {"collapse", {"--periods", "0.5", "--model", "imk"}, 0},
      {"response", {"--period", "0.5", "--R", "4"}, torvek::kResponseHistoryColumns},
  };
  const std::int32_t nsub = 40;
  for (const Case& c : cases) {
    const torvek::AnalysisMemory plan = torvek::analysis_memory(kElCentroSamples, nsub, c.columns);
    // Half the plan refuses the record; the plan rounded up to a MiB runs it.
    const std::string half = std::to_string(std::max<std::uint64_t>(1, plan.bytes >> 21));
    const std::string enough = std::to_string((plan.bytes >> 20) + 1);
    std::vector<std::string> args = {c.command, kElCentro.string(), "--nsub", std::to_string(nsub),
                                     "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());

    auto refused_args = args;
    refused_args.insert(refused_args.end(), {"--max-memory", half, "-o", "refused.csv"});
    const Outcome refused = run_program(kProgram, refused_args);
    EXPECT_EQ(refused.status, 3) << c.command << ": " << refused.err;
    const std::string figure = "needs " + std::to_string((plan.bytes + (1u << 20) - 1) >> 20) +
                               " MiB (" + std::to_string(plan.prepared_points) +
                               " prepared points at --nsub " + std::to_string(nsub) + ", " +
                               std::to_string(plan.bytes_per_point) + " bytes each)";
    EXPECT_NE(refused.err.find(figure), std::string::npos) << c.command << ": " << refused.err;
    EXPECT_NE(refused.err.find("--max-memory budget of " + half + " MiB"), std::string::npos)
        << c.command << ": " << refused.err;
    EXPECT_FALSE(fs::exists(dir_ / "refused.csv")) << c.command;

    auto free_args = args, bounded_args = args;
    free_args.insert(free_args.end(), {"-o", "free.csv"});
    bounded_args.insert(bounded_args.end(), {"--max-memory", enough, "-o", "bounded.csv"});
    const Outcome free_run = run_program(kProgram, free_args);
    const Outcome bounded = run_program(kProgram, bounded_args);
    ASSERT_EQ(free_run.status, 0) << c.command << ": " << free_run.err;
    ASSERT_EQ(bounded.status, 0) << c.command << ": " << bounded.err;
    const std::string table = torvek::testing::slurp(dir_ / "free.csv");
    EXPECT_FALSE(table.empty()) << c.command;
    EXPECT_EQ(torvek::testing::slurp(dir_ / "bounded.csv"), table) << c.command;

    auto zero_args = args;
    zero_args.insert(zero_args.end(), {"--max-memory", "0"});
    EXPECT_EQ(run_program(kProgram, zero_args).status, 1) << c.command;
  }
}

}  // namespace
