// Excel workbooks (.xlsx) of a run's tables, written with libxlsxwriter: one sheet per table, each
// from the CSV text the command line writes for it (numbers become numeric cells with the same
// doubles, empty cells stay empty), and a sheet of the run's parameters.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace torvek::cli {

struct WorkbookSheet {
  std::string name;  // at most 31 characters, as Excel allows
  std::string csv;   // header line, then one line a row
};

// Writes the workbook to `out`: the sheets in order, then "parameters" with one (name, value) row
// a parameter. False when the workbook could not be made or written (errno says why).
bool write_workbook(const std::vector<WorkbookSheet>& sheets,
                    const std::vector<std::pair<std::string, std::string>>& parameters,
                    std::FILE* out);

}  // namespace torvek::cli
