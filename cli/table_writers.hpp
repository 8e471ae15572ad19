// The result table as CSV or JSON. Both carry the same rows and columns; numbers are written in
// the shortest form that reads back to the same double, so nothing is lost between runs and tools.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "result_table.hpp"

namespace torvek::cli {

enum class OutputFormat { csv, json };

// The column names, in order.
std::vector<std::string_view> table_columns(const SpectrumTable& table);

// Write to `out`; they return false when a write failed (the caller reports errno).
bool write_csv(const SpectrumTable& table, std::FILE* out);
bool write_json(const SpectrumTable& table, std::string_view version, std::string_view engine,
                std::FILE* out);

}  // namespace torvek::cli
