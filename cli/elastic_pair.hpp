// `torvek elastic --pair`: the record files taken two by two as the horizontal components of one
// station, and their RotD50, RotD100 and geometric-mean spectra written instead of each record's.
#pragma once

#include "elastic_command.hpp"

namespace torvek::cli {

// Runs the pairs of o.files (already expanded); an exit status of command.hpp.
int run_elastic_pairs(const ElasticOptions& options);

}  // namespace torvek::cli
