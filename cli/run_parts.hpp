// Sharing one verified spectrum run between several processes (torvek spectrum --part K/N, then
// --merge): each process searches one contiguous share of the periods and writes the search's raw
// results to a part file; the merge reads every part back, joins them period by period into the
// results a single run would have made, and writes every output with the same writers. The
// verified search treats each period on its own, so the joined results are the single run's bit for
// bit, and the tables, plots and summaries are written from them by the one code path.
//
// A part file is JSON. Every double is written as a hexadecimal float ("0x1.8p+1", "nan"), which
// reads back to the same bits; the run it belongs to is kept as a key (the records' samples as
// searched, the dampings, ductilities, periods, nsub, tolerance, engine and spring law), and the
// merge refuses parts of another run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "torvek/batch.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/search_runs.hpp"

namespace torvek::cli {

// Part `index` (1-based) of `count`.
struct PartChoice {
  std::size_t index = 1;
  std::size_t count = 1;
};

// "K/N" with 1 <= K <= N; a UsageError naming --part otherwise.
PartChoice parse_part(const std::string& text);

// The periods of part `part` of `periods`: the K-th of N contiguous shares whose sizes differ by at
// most one, the longer shares first. Empty when there are fewer periods than parts.
std::span<const double> part_periods(std::span<const double> periods, PartChoice part);

// What a run's results depend on, so that parts of different runs are never joined.
struct RunIdentity {
  std::span<const BatchRecord> records;
  std::span<const double> damping;
  std::span<const double> ductility;
  std::span<const double> periods;  // every period of the run, not only a part's
  std::int32_t nsub = 0;
  double tolerance = 0;
  std::string engine;
  SpringParameters spring;
};
nlohmann::json run_key(const RunIdentity& run);

// Writes the part's results (one per record and damping, record-major) with the run's key.
bool write_part(const nlohmann::json& key, PartChoice part,
                std::span<const VerifiedJobResult> results, std::FILE* out);

// Reads the part files and joins them into the results of the whole run: every part 1..N once,
// each made with `key`. A job that failed in any part fails with that part's message. Throws
// std::runtime_error naming the file and the problem.
std::vector<VerifiedJobResult> merge_parts(const std::vector<std::string>& files,
                                           const nlohmann::json& key, std::size_t jobs);

}  // namespace torvek::cli
