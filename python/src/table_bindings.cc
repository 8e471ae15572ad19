// The long table's columns (torvek/strength_table.hpp): torvek.to_table builds the core's rows from
// Python's spectra and takes every cell from the core, so that it names, orders and forms its
// columns as the command line's table does.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <pybind11/stl.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "bindings.hpp"
#include "numpy_arrays.hpp"
#include "torvek/strength_table.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/suite_statistics.hpp"
#include "torvek/units_policy.hpp"

namespace py = pybind11;

namespace torvek::python {

namespace {

// Turns Python's spectrum objects into the core's table rows and the rows into numpy columns, with
// small wrappers for column descriptions, yield values and suite statistics beside them. In
// spectrum_table, python_rows first reads and checks the whole sequence into a PythonTable, whose
// rows refer to their record by index; python_column then asks spectrum_cell for the cells of each
// column that in_python_table admits. A malformed spectrum therefore raises before any column is
// built. The descriptions come from the same column list as the table, so names and order agree.
std::string tables_name(ColumnTables tables) {
  switch (tables) {
    case ColumnTables::both:
      return "both";
    case ColumnTables::command_line:
      return "command_line";
    case ColumnTables::command_line_extras:
      return "command_line_extras";
    case ColumnTables::python:
      return "python";
  }
  // Reached only by a value that matches no case. With no default label, a compiler can warn when
  // a new enumerator is left out of the switch.
  return "";
}

// Python sees these words as a column's "type", while python_column chooses the dtype from the
// same enum: a new type needs a case in both.
std::string type_name(ColumnType type) {
  switch (type) {
    case ColumnType::text:
      return "text";
    case ColumnType::number:
      return "number";
    case ColumnType::count:
      return "count";
    case ColumnType::index:
      return "index";
    case ColumnType::flag:
      return "flag";
    case ColumnType::period:
      return "period";
  }
  return "";
}

// None and "" come out alike, and python_rows takes both as an unknown unit. A value that is
// neither None nor a string fails the cast.
std::string text_or_empty(const py::object& value) {
  return value.is_none() ? std::string() : value.cast<std::string>();
}

using Int32Array = py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>;

// An array attribute of a spectrum with one entry per period.
template <typename Array>
Array per_period(const py::handle& spectrum, const char* name, std::size_t periods) {
  // For Int32Array the cast gives contiguous values of the right dtype, copying if it must, so
  // that callers can index data() directly. The dimension is tested as well as the size because a
  // 2 by 3 array would otherwise pass for 6 periods.
  const Array values = spectrum.attr(name).cast<Array>();
  if (values.ndim() != 1 || static_cast<std::size_t>(values.size()) != periods)
    throw py::value_error(std::string("a spectrum's ") + name + " has not one value per period");
  return values;
}

// Each row's record field is an index into records, so entries of records must not be removed or
// reordered once rows refer to them.
struct PythonTable {
  std::vector<TableRecord> records;
  std::vector<SpectrumRow> rows;
  bool other_law = false;  // a spectrum was searched with a law other than the default
};

// The rows of Python's spectra (torvek.Spectrum): a strength in the spectrum's unit ("g" as the
// searches give it), NaN where there is none. A spectrum of unknown unit keeps its strengths as
// searched and has no Cy, dy or du.
PythonTable python_rows(const py::sequence& spectra) {
  PythonTable table;
  // Each spectrum adds exactly one record, so k is both its place in the sequence and its index in
  // table.records.
  for (std::size_t k = 0; k < spectra.size(); ++k) {
    const py::object s = spectra[k];
    const std::string unit = text_or_empty(s.attr("unit"));
    TableRecord rec;
    rec.name = s.attr("record").cast<std::string>();
    const py::object index = s.attr("record_index");
    // -1 stands for no index, the same value python_column writes into an empty index cell.
    rec.index = index.is_none() ? -1 : index.cast<std::int64_t>();
    const py::object input_unit = s.attr("input_unit");
    // Without an input unit of its own, the record is taken to be in the spectrum's unit, which
    // may be empty too.
    rec.input_unit = input_unit.is_none() ? unit : input_unit.cast<std::string>();
    // For an unknown unit both names keep the defaults of TableRecord, since the strengths are not
    // converted either.
    if (!unit.empty()) {
      rec.strength_unit = records::kTableStrengthUnitName;
      rec.displacement_unit = records::kTableDisplacementUnitName;
    }
    // The fallbacks serve objects that lack the attribute, such as an alpha of 0. An attribute
    // that is present but None is not replaced and fails the cast.
    SpringParameters spring{py::getattr(s, "model", py::str(rec.model)).cast<std::string>(),
                            py::getattr(s, "alpha", py::float_(0.0)).cast<double>()};
    spring.pdelta = py::getattr(s, "pdelta", py::float_(0.0)).cast<double>();
    // Parameters are appended in the dict's own order; a missing attribute and None both leave the
    // list empty.
    const py::object law_params = py::getattr(s, "law_params", py::none());
    if (!law_params.is_none()) {
      for (const auto& [name, value] : law_params.cast<py::dict>())
        spring.law_parameters.push_back({name.cast<std::string>(), value.cast<double>()});
    }
    // Runs before set_spring, so that a spring the check refuses is never written to the record.
    try {
      check_spring(spring);
    } catch (const std::invalid_argument& e) {
      throw py::value_error(e.what());
    }
    set_spring(rec, spring);
    // Once true it stays true: one spectrum with another law brings the law's columns in for the
    // whole table. It reads rec.model, so it must stay after set_spring and before rec is moved
    // from.
    table.other_law = table.other_law || is_other_law(rec.model);
    table.records.push_back(std::move(rec));

    // The period array sets the length n that all other per-period arrays must match. With n = 0
    // the spectrum leaves a record and no rows.
    const Float64Array period = s.attr("period").cast<Float64Array>();
    if (period.ndim() != 1) throw py::value_error("a spectrum's period is not one-dimensional");
    const auto n = static_cast<std::size_t>(period.size());
    const Float64Array strength = per_period<Float64Array>(s, "strength", n);
    const Float64Array fe = per_period<Float64Array>(s, "elastic_strength", n);
    const Float64Array achieved = per_period<Float64Array>(s, "achieved", n);
    // Building a list accepts other iterables too, such as a tuple or an array, and gives a size
    // and an index to work with.
    const py::list status(s.attr("status"));
    if (status.size() != n) throw py::value_error("a spectrum's status has not one value per period");
    // These three arrays are optional. Where one is None an empty array takes its place, and the
    // same flag keeps the row loop from indexing it, so the row's field keeps its default.
    const bool has_solutions = !s.attr("solutions").is_none();
    const bool has_integrations = !s.attr("integrations").is_none();
    const bool has_centre = !s.attr("centre_demand").is_none();
    const Int32Array solutions =
        has_solutions ? per_period<Int32Array>(s, "solutions", n) : Int32Array();
    const Int32Array integrations =
        has_integrations ? per_period<Int32Array>(s, "integrations", n) : Int32Array();
    const Float64Array centre =
        has_centre ? per_period<Float64Array>(s, "centre_demand", n) : Float64Array();
    // The searches give strengths in g; a spectrum in another known unit is taken into g first.
    std::vector<double> in_g(strength.data(), strength.data() + n);
    // For an unknown unit in_g still holds the strengths as given, but the row loop then stores fy
    // and does not read in_g.
    if (!unit.empty() && unit != "g") {
      const auto parsed = records::parse_unit(unit);
      if (!parsed) throw py::value_error("unit: " + records::unit_problem(unit));
      in_g = records::accelerations_in_g(in_g, *parsed);
    }

    // What holds for the whole spectrum is cast once here, and each period's row starts as a copy
    // of it.
    SpectrumRow head;
    head.record = k;
    head.damping = s.attr("damping").cast<double>();
    head.ductility = s.attr("ductility").cast<double>();
    head.nsub = s.attr("nsub").cast<std::int32_t>();
    for (std::size_t i = 0; i < n; ++i) {
      SpectrumRow row = head;
      row.period = period.data()[i];
      // The text of str() is compared, so an object that prints as a status name is accepted as
      // well as a plain string.
      const std::string name = py::str(status[i]);
      const auto named = row_status_named(name);
      if (!named) throw py::value_error("'" + name + "' is not a status of a spectrum");
      row.status = *named;
      row.found = row.status == RowStatus::found;
      const double fy = strength.data()[i];
      // With no known unit only the strength itself is stored; the columns that need a conversion
      // keep their defaults.
      if (unit.empty()) {
        row.strength = fy;
      } else {
        set_strength_columns(row, in_g[i], fe.data()[i], records::strength_in_table_unit(in_g[i]),
                             records::metres_per_g_s2());
      }
      // R from the strength and Fe in the spectrum's own unit, whichever it is.
      row.reduction = strength_reduction(fy, fe.data()[i]);
      row.achieved = achieved.data()[i];
      if (has_solutions) row.solutions = solutions.data()[i];
      if (has_integrations) row.integrations = integrations.data()[i];
      if (has_centre) row.centre_demand = centre.data()[i];
      table.rows.push_back(row);
    }
  }
  return table;
}

// One numpy column of the rows, of the dtype its type has, empty cells filled as the type says.
py::array python_column(const PythonTable& table, const SpectrumColumn& column) {
  const auto n = static_cast<py::ssize_t>(table.rows.size());
  // Joins a row with its record, since a cell may come from either.
  auto cell = [&](std::size_t i) {
    const SpectrumRow& row = table.rows[i];
    return spectrum_cell(table.records[row.record], row, column.value);
  };
  // T is the dtype written and Value the alternative read from the cell's variant. They differ for
  // counts, which are held as int64 and written as int32: 7 becomes 7, and an empty cell becomes
  // -1.
  auto fill = [&]<typename T, typename Value>(T empty) {
    py::array_t<T> out(n);
    T* data = out.mutable_data();
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
      const SpectrumCell c = cell(i);
      // get_if gives null for a cell that holds another alternative, so a mismatch between a
      // column's declared type and its cell is filled as empty and does not raise.
      const auto* value = std::get_if<Value>(&c);
      data[i] = value ? static_cast<T>(*value) : empty;
    }
    return py::array(out);
  };
  switch (column.type) {
    case ColumnType::number:
    case ColumnType::period:
      return fill.operator()<double, double>(std::numeric_limits<double>::quiet_NaN());
    case ColumnType::count:
      return fill.operator()<std::int32_t, std::int64_t>(-1);
    case ColumnType::index:
      return fill.operator()<std::int64_t, std::int64_t>(-1);
    case ColumnType::flag:
      return fill.operator()<bool, bool>(false);
    case ColumnType::text:
      // Text has no fixed-size dtype here and goes on to the object array below.
      break;
  }
  py::array out(py::dtype("O"), std::vector<py::ssize_t>{n});
  auto* data = static_cast<PyObject**>(out.mutable_data());
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const SpectrumCell c = cell(i);
    // A string_view need not end in a null character, so its length is passed along; py::str
    // copies the characters.
    const auto* text = std::get_if<std::string_view>(&c);
    py::str value = text ? py::str(text->data(), text->size()) : py::str("");
    // A fresh object array may hold null pointers, which Py_XDECREF accepts. The release below
    // then hands the array its own reference to the string; without it the string would be freed
    // while the array still pointed at it.
    Py_XDECREF(data[i]);
    data[i] = value.release().ptr();
  }
  return out;
}

}  // namespace

void bind_table(py::module_& m) {
  m.def(
      "spectrum_columns",
      [] {
        py::list out;
        for (const SpectrumColumn& c : spectrum_columns()) {
          py::dict entry;
          entry["name"] = std::string(c.name);
          entry["unit"] = std::string(c.unit);
          entry["description"] = std::string(c.description);
          entry["type"] = type_name(c.type);
          entry["tables"] = tables_name(c.tables);
          // Any value but every is reported as other_laws, so a third kind of run would need its
          // own word here.
          entry["runs"] = c.runs == ColumnRuns::every ? "every" : "other_laws";
          out.append(entry);
        }
        return out;
      },
      "every column of the spectrum table, in order: name, unit, description and which tables "
      "carry it "
      "(both, command_line, command_line_extras or python), which runs' tables (every, or "
      "other_laws: those of a spring law other than the default) and the type of its values (text, "
      "number, count, index, flag or period)");
  m.def(
      "table_columns", [] { return python_columns(); }, "the columns of torvek.to_table, in order");
  m.def(
      "nominal_periods",
      [](const Float64Array& period) {
        // size() counts the elements of all dimensions, so the result is one-dimensional whatever
        // the shape of the input.
        py::array_t<double> out(period.size());
        for (py::ssize_t i = 0; i < period.size(); ++i)
          out.mutable_data()[i] = nominal_period(period.data()[i]);
        return out;
      },
      py::arg("period"), "the number the shortest decimal of each period reads as");
  m.def(
      "spectrum_table",
      [](const py::sequence& spectra) {
        const PythonTable table = python_rows(spectra);
        py::dict out;
        // A Python dict keeps its insertion order, so walking the registry gives the table its
        // column order.
        for (const SpectrumColumn& c : spectrum_columns()) {
          if (in_python_table(c, table.other_law))
            out[py::str(std::string(c.name))] = python_column(table, c);
        }
        return out;
      },
      py::arg("spectra"),
      "the long table of torvek.Spectrum objects: a dict of numpy columns, one row per spectrum "
      "and period, named, ordered and formed by the column registry; the spring law's columns "
      "where a spectrum was searched with a law other than the default");
  m.def(
      "yield_columns",
      [](const Float64Array& strength, const Float64Array& period, double ductility, double gravity,
         double to_length) {
        // The loop reads both arrays at the same index without a bounds check, so unequal lengths
        // have to be refused first.
        if (strength.size() != period.size())
          throw std::invalid_argument("strength and period differ in length");
        const auto n = static_cast<std::size_t>(strength.size());
        py::array_t<double> cy(static_cast<py::ssize_t>(n));
        py::array_t<double> dy(static_cast<py::ssize_t>(n));
        py::array_t<double> du(static_cast<py::ssize_t>(n));
        double* pcy = cy.mutable_data();
        double* pdy = dy.mutable_data();
        double* pdu = du.mutable_data();
        for (std::size_t i = 0; i < n; ++i) {
          // With strength 4.905, gravity 9.81, period 1, ductility 4 and to_length 1, the formulas
          // below give cy = 0.5, dy = 4.905 / 39.478 = 0.1242 and du = 0.497.
          const YieldColumns y =
              yield_columns(strength.data()[i], period.data()[i], ductility, gravity, to_length);
          pcy[i] = y.cy;
          pdy[i] = y.dy;
          pdu[i] = y.du;
        }
        return std::make_tuple(cy, dy, du);
      },
      py::arg("strength"), py::arg("period"), py::arg("ductility"), py::arg("gravity"),
      py::arg("to_length"),
      "cy = strength / gravity, dy = strength / omega^2 * to_length (omega = 2 pi / period), du = "
      "ductility * dy");

  // Suite statistics: the names and the numbers of the command line's --summary.
  m.def(
      "statistic_names",
      [] {
        std::vector<std::string> out;
        // The names are string views; each is copied into a string of its own for the returned
        // list.
        for (std::string_view n : statistic_names()) out.emplace_back(n);
        return out;
      },
      "the statistics of a summary, in column order (mean, median, gmean, logstd, p16, p84)");
  m.def(
      "summary_quantities",
      [] {
        py::list out;
        for (const SummaryQuantity& q : strength_summary_quantities()) {
          py::dict entry;
          entry["name"] = std::string(q.name);
          entry["description"] = std::string(q.description);
          entry["needs_reduction"] = q.needs_reduction;
          out.append(entry);
        }
        return out;
      },
      "the quantities a strength spectrum's summary describes, in column order");
  m.def(
      "describe",
      [](const Float64Array& values) {
        // The range covers all elements, so an array of several dimensions is described as one
        // flat set of values.
        const Statistics s =
            describe_values(std::vector<double>(values.data(), values.data() + values.size()));
        const auto v = statistic_values(s);
        // The count is read from the struct itself; the six entries of v follow it in the order
        // the doc string names.
        return std::make_tuple(s.count, v[0], v[1], v[2], v[3], v[4], v[5]);
      },
      py::arg("values"),
      "(count, mean, median, gmean, logstd, p16, p84) of the values, NaN left out");
  m.def(
      "derived_quantities",
      [](const Float64Array& cy, const Float64Array& dy, const Float64Array& du,
         const Float64Array& reduction, const Float64Array& ductility) {
        // One length for all five arrays, ductility included: unlike yield_columns, this takes a
        // ductility per row.
        const auto n = cy.size();
        if (dy.size() != n || du.size() != n || reduction.size() != n || ductility.size() != n)
          throw std::invalid_argument("cy, dy, du, R and ductility differ in length");
        py::array_t<double> sd(n), c(n), psa(n);
        for (py::ssize_t i = 0; i < n; ++i) {
          // With cy = 0.1, dy = 0.02, du = 0.1, R = 4 and ductility 5, the formulas below give sd
          // = 0.08, C = 0.1 / 0.08 = 1.25 and psa = 0.5.
          const DerivedQuantities d = derived_quantities(cy.data()[i], dy.data()[i], du.data()[i],
                                                         reduction.data()[i], ductility.data()[i]);
          sd.mutable_data()[i] = d.sd;
          c.mutable_data()[i] = d.c;
          psa.mutable_data()[i] = d.psa;
        }
        return std::make_tuple(sd, c, psa);
      },
      py::arg("cy"), py::arg("dy"), py::arg("du"), py::arg("R"), py::arg("ductility"),
      "sd = R dy, C = du / sd, psa = ductility cy: the summary's quantities beside the table's");
}

}  // namespace torvek::python
