// The result table as CSV or JSON. Both carry the same rows and columns; numbers are written in
// the shortest form that reads back to the same double, so nothing is lost between runs and tools.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "result_table.hpp"

namespace torvek::cli {

enum class OutputFormat { csv, json };

// What a JSON table's header says about one record (Json: nlohmann::json or ordered_json).
template <typename Json>
Json record_json(const RecordInfo& rec) {
  return Json{{"record", rec.name},
              {"path", rec.path},
              {"format", rec.format},
              {"unit", records::unit_name(rec.unit)},
              {"unit_from_file", rec.unit_from_file},
              {"samples", rec.samples},
              {"dt", rec.dt},
              {"duration", rec.duration},
              {"pga", rec.pga},
              {"pga_unit", records::unit_name(rec.unit)},
              {"description", rec.description}};
}

// The column names, in order: the command line's columns of torvek/strength_table.hpp, with the
// --extras ones and the spring law's where the table carries them.
std::vector<std::string_view> table_columns(const SpectrumTable& table);

// Write to `out`; they return false when a write failed (the caller reports errno).
bool write_csv(const SpectrumTable& table, std::FILE* out);
bool write_json(const SpectrumTable& table, std::string_view version, std::string_view engine,
                std::FILE* out);

}  // namespace torvek::cli
