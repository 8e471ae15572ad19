// The verified search's periods shared out over the thread pool.
//
// Every period's answer depends only on its own trials, and a trial's answer does not depend on the
// pass it rides in, so the periods may be searched in separate batches. They are cut into chunks of
// neighbouring periods whose boundaries depend on the number of periods alone, never on the number
// of threads, so every figure of the result (the work counters too) is the same at every thread
// count. A chunk is wide enough that its scan and its refinement rounds still fill the lanes of a
// pass with periods whose demands stop early together; there are enough of them that a few cores
// each get several, handed out one at a time so that a costly chunk does not hold the others back.
// Every chunk reads the one prepared record and the one step table.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "driver/prepare_record.hpp"
#include "torvek/oscillator.hpp"
#include "torvek/verified.hpp"

namespace torvek {

// Periods per chunk (the last chunk holds what is left). The routine's 400 periods make 16 chunks,
// as many on each of 1, 2, 4, 8 or 16 threads; narrower chunks pack their lanes worse
// (bench/README.md gives the figures).
inline constexpr std::size_t kPeriodsPerChunk = 25;

// [begin, end) of each chunk of `count` periods, in order; one empty chunk for no period.
std::vector<std::pair<std::size_t, std::size_t>> period_chunks(std::size_t count);

// The search at every oscillator of each set (one set per damping ratio), chunk by chunk on up to
// options.threads threads (0: every core this process may use), each set's spectrum put together
// in its oscillators' order. The chunks of every set are handed out together, so that one record
// at several dampings fills the threads as one job. The arguments are already checked.
std::vector<VerifiedSpectrum> search_in_period_chunks(
    const PreparedRecord& record, std::span<const std::vector<OscillatorProperties>> oscillators,
    std::span<const double> ductilities, const VerifiedOptions& options);

}  // namespace torvek
