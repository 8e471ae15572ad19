/*
 * Writes the Fourier spectra of the measured records in long form, one row per frequency, as CSV
 * or JSON. Both writers walk table.results, find the record's name through table.measured, and
 * take the unsmoothed and smoothed spectra from curves_of, so rows come in the same order in both
 * formats. CSV is sent out in chunks as it grows, while JSON is built whole and written once. Both
 * return false when writing fails.
 */
#include "measures_fourier.hpp"

#include <iterator>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "table_text.hpp"
#include "table_writers.hpp"

namespace torvek::cli {
namespace {

// The rows of the two spectra of every measured record: (spectrum name, frequencies, amplitudes).
struct Curve {
  // A literal from curves_of, so the view stays valid for the whole run.
  std::string_view spectrum;
  // Both vectors are borrowed from an IntensityMeasures, not copied. The Curve is valid only while
  // that object lives and is unchanged, and the two must have equal lengths, as the writers index
  // them together.
  const std::vector<double>* frequency;
  const std::vector<double>* amplitude;
};

// Fixes the order of the spectra within a record: unsmoothed first, then smoothed.
std::vector<Curve> curves_of(const IntensityMeasures& m) {
  return {{"fourier", &m.fourier.frequency, &m.fourier.amplitude},
          {"konno_ohmachi", &m.smooth_frequency, &m.smooth_amplitude}};
}

}  // namespace

std::vector<std::string_view> fourier_columns() {
  return {"record", "spectrum", "frequency", "amplitude"};
}

std::string fourier_table_help() {
  // Default options are built just to quote their smoothing values, so the help follows the
  // defaults in IntensityOptions.
  const IntensityOptions defaults;
  return fmt::format(R"(
--fourier-table also writes the Fourier amplitude spectra (CSV or JSON by the extension), one row
per record and frequency: record, spectrum (fourier: unsmoothed; konno_ohmachi: smoothed with the
bandwidth b), frequency (Hz), amplitude (m/s). The unsmoothed amplitude at f = k / (N dt),
k = 0 .. N/2, is dt |sum_j a_j exp(-2 pi i f j dt)| with a in m/s2 and the record zero padded to
N samples, the power of two at or above its count: a sine of amplitude A m/s2 over a whole number
of cycles filling the N samples has A N dt / 2 at its frequency. The smoothed amplitudes are given at {}
log-spaced frequencies a decade from {} Hz to the Nyquist frequency. A record whose samples are
not evenly spaced has no rows (JSON: "without_fourier" says why).
)",
                     defaults.smooth_per_decade, defaults.smooth_low);
}

// On a failed write the rows already sent stay in out; the caller learns of it only from the false
// returned.
bool write_fourier_csv(const MeasuresTable& table, std::FILE* out) {
  fmt::memory_buffer buf;
  fmt::format_to(std::back_inserter(buf), "{}\n", fmt::join(fourier_columns(), ","));
  for (std::size_t r = 0; r < table.results.size(); ++r) {
    // Index r counts results, not records, hence the step through measured. The name is made fit
    // for CSV once per record rather than once per row.
    const std::string name = csv_field(table.records[table.measured[r]].name);
    for (const Curve& c : curves_of(table.results[r])) {
      // A spectrum with no frequencies simply adds no rows.
      for (std::size_t i = 0; i < c.frequency->size(); ++i) {
        fmt::format_to(std::back_inserter(buf), "{},{},{},{}\n", name, c.spectrum,
                       (*c.frequency)[i], (*c.amplitude)[i]);
      }
      // Tested after each whole curve, so the buffer holds at most about 64 KiB plus one curve,
      // however many records there are.
      if (buf.size() > (1u << 16)) {
        if (!put(out, {buf.data(), buf.size()})) return false;
        buf.clear();
      }
    }
  }
  // Sends what remains since the last flush, which is the whole table when it is small.
  return put(out, {buf.data(), buf.size()});
}

bool write_fourier_json(const MeasuresTable& table, std::string_view version, std::FILE* out) {
  using Json = nlohmann::ordered_json;
  // ordered_json keeps keys in the order they are assigned, so the order of the statements below
  // is the order in the file.
  Json doc;
  doc["program"] = "torvek";
  doc["version"] = version;
  doc["analysis"] = "fourier";
  doc["konno_ohmachi_b"] = table.konno_ohmachi_b;
  doc["columns"] = fourier_columns();
  doc["units"] = {{"frequency", "Hz"}, {"amplitude", "m/s"}};
  Json recs = Json::array();
  // Lists the failed records too, so a reader can find more records here than appear in the rows.
  for (const RecordInfo& rec : table.records) recs.push_back(record_json<Json>(rec));
  doc["records"] = std::move(recs);
  Json without = Json::array();
  // A non-empty fourier_note is what puts a record in this list; its other measures are still
  // valid results.
  for (std::size_t r = 0; r < table.results.size(); ++r) {
    if (!table.results[r].fourier_note.empty()) {
      without.push_back({{"record", table.records[table.measured[r]].name},
                         {"note", table.results[r].fourier_note}});
    }
  }
  doc["without_fourier"] = std::move(without);
  Json failed = Json::array();
  for (const FailedMeasures& f : table.failed)
    failed.push_back({{"record", table.records[f.record].name}, {"error", f.error}});
  doc["failed"] = std::move(failed);
  Json unread = Json::array();
  for (const UnreadFile& u : table.unread) unread.push_back({{"path", u.path}, {"error", u.error}});
  doc["unread"] = std::move(unread);
  Json rows = Json::array();
  for (std::size_t r = 0; r < table.results.size(); ++r) {
    const std::string& name = table.records[table.measured[r]].name;
    for (const Curve& c : curves_of(table.results[r])) {
      for (std::size_t i = 0; i < c.frequency->size(); ++i) {
        rows.push_back({{"record", name},
                        {"spectrum", c.spectrum},
                        {"frequency", (*c.frequency)[i]},
                        {"amplitude", (*c.amplitude)[i]}});
      }
    }
  }
  doc["rows"] = std::move(rows);
  // Names and paths may hold bytes that are not UTF-8. The replace handler substitutes them, where
  // the default handler would make dump throw.
  const std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return put(out, text);
}

}  // namespace torvek::cli
