// Several spectra of one prepared record (the dampings and ductilities of one request), their
// strength searches advanced side by side so that each kernel pass carries lanes of every job.
//
// One search alone leaves most lanes of a pass to guesses about its own next questions, and a short
// record or a scanning search runs one question per pass. Jobs on the same record share the step
// table, so their questions can share passes instead: a pass then carries each job's most urgent
// questions, and the number of passes is set by the job that needs the most, not by their sum. Each
// job keeps its own search, knowledge and carried state, so its results are those of a call of its
// own, bit for bit.
#pragma once

#include <span>
#include <vector>

#include "driver/prepare_record.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

struct RecordJob {
  double damping_ratio;
  double target_ductility;
};

// The spectra of the jobs, in order, on the fast engine's lane kernels. Throws std::bad_alloc when
// the step table cannot be had (the caller may then run the jobs one by one).
std::vector<Spectrum> sweep_record_jobs(const PreparedRecord& record, std::span<const RecordJob> jobs, Kernel kernel);

}  // namespace torvek
