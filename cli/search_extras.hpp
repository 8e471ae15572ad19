// spectrum --extras: the per-period extras of every row that has a strength.
#pragma once

#include <cstdint>
#include <span>

#include "result_table.hpp"
#include "torvek/batch.hpp"

namespace torvek::cli {

// For every (record, damping, ductility) of the table, one integration per period at the row's
// strength on the epp spring (omega = 2 pi / T), on the records as the searches took them (in g).
// Fills row.extras and sets table.has_extras.
void add_spectrum_extras(SpectrumTable& table, std::span<const BatchRecord> records,
                         std::int32_t nsub, unsigned threads);

}  // namespace torvek::cli
