// Statistics of a suite's elastic spectra (torvek elastic --summary): per damping and period, how
// the records' sd, psv, psa, sa and sv are spread, with the statistics of
// torvek/suite_statistics.hpp. Records in different units are comparable: the summary is in m, m/s
// and g.
#pragma once

#include <cstdio>
#include <string_view>

#include "elastic_table.hpp"

namespace torvek::cli {

// They return false when a write failed (the caller reports errno).
bool write_elastic_summary_csv(const ElasticTable& table, std::FILE* out);
bool write_elastic_summary_json(const ElasticTable& table, std::string_view version,
                                std::FILE* out);

}  // namespace torvek::cli
