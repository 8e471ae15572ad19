// Reading back a table `torvek spectrum` wrote (CSV or JSON), for drawing figures from it without
// computing anything again (torvek plot). The cells are the numbers written, which read back to
// the same doubles; the rows keep the order of the file.
#pragma once

#include <string>

#include "result_table.hpp"

namespace torvek::cli {

// Appends the rows of `path` to `table` (records, dampings and ductilities joined by name and value
// with those already there). Throws UsageError naming the file and line for a file that is no
// spectrum table (a missing column, a number that does not read, an unknown status).
void read_spectrum_table(const std::string& path, SpectrumTable& table);

}  // namespace torvek::cli
