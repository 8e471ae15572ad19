// The help text's description of the spectrum table's columns, written from the column registry
// (torvek/strength_table.hpp) so that `torvek spectrum --help` lists exactly the columns the table
// has, in its order, with their units.
#pragma once

#include <string>

namespace torvek::cli {

// "Table columns (...):" then one line per column of the command line's table, the --extras
// columns after them, and the statuses a row may have.
std::string spectrum_columns_help();

}  // namespace torvek::cli
