// The Fourier amplitude spectra of a `torvek measures` run as a table (--fourier-table): one row
// per record and frequency, the unsmoothed spectrum and its Konno-Ohmachi smoothing, in CSV or
// JSON.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "measures_table.hpp"

namespace torvek::cli {

// The table's columns, and the units of those that have one.
std::vector<std::string_view> fourier_columns();

// What `measures --help` says of the table: its columns, definition and units.
std::string fourier_table_help();

bool write_fourier_csv(const MeasuresTable& table, std::FILE* out);
bool write_fourier_json(const MeasuresTable& table, std::string_view version, std::FILE* out);

}  // namespace torvek::cli
