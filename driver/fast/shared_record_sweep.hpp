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
#include "oscillator/step_coefficients.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

struct RecordJob {
  double damping_ratio;
  double target_ductility;
};

// What the caller may want measured besides the spectra: the elastic strength Fe at every period,
// and the demand integrated at every strength a search found (the search itself ends on a strength
// it has not integrated: the midpoint after its last move).
struct RecordJobChecks {
  std::vector<double>
      elastic;  // Fe per period for the job's damping: omega^2 times the elastic peak
  std::vector<double> achieved;  // demand at each period's found strength; NaN where none was found
};

// The spectra of the jobs, in order, on the fast engine's lane kernels. Throws std::bad_alloc when
// the step table cannot be had (the caller may then run the jobs one by one).
//
// With `checks`, one per job is filled too. The found strengths' integrations run to the end of the
// record, so they ride in the spare lanes of passes that run to the end anyway (a wider pass costs
// less than a pass of its own), and the rest in passes of their own once the searches are done. Fe
// comes last, from the elastic trajectories the searches recorded. The same lane kernel gives each
// lane the bits of a lane alone, so the figures are those of separate runs.
//
// `steps`, when given, is the record's step table made elsewhere and shared read-only (other sweeps
// on the same record may read it on other threads at the same time); otherwise the sweep makes its
// own.
std::vector<Spectrum> sweep_record_jobs(const PreparedRecord& record,
                                        std::span<const RecordJob> jobs, std::string_view kernel,
                                        std::vector<RecordJobChecks>* checks = nullptr,
                                        const RecordCoefficients* steps = nullptr);

}  // namespace torvek
