// The long table's columns (torvek/strength_table.hpp), so that torvek.to_table names and orders
// them as the command line's table does and forms cy, dy and du with the same arithmetic.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <pybind11/stl.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <tuple>

#include "bindings.hpp"
#include "numpy_arrays.hpp"
#include "torvek/strength_table.hpp"
#include "torvek/suite_statistics.hpp"

namespace py = pybind11;

namespace torvek::python {

namespace {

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
  return "";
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
          entry["tables"] = tables_name(c.tables);
          out.append(entry);
        }
        return out;
      },
      "every column of the spectrum table, in order: name, unit, description and which tables "
      "carry it "
      "(both, command_line, command_line_extras or python)");
  m.def(
      "table_columns", [] { return python_columns(); }, "the columns of torvek.to_table, in order");
  m.def(
      "yield_columns",
      [](const Float64Array& strength, const Float64Array& period, double ductility, double gravity,
         double to_length) {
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
        const Statistics s =
            describe_values(std::vector<double>(values.data(), values.data() + values.size()));
        const auto v = statistic_values(s);
        return std::make_tuple(s.count, v[0], v[1], v[2], v[3], v[4], v[5]);
      },
      py::arg("values"),
      "(count, mean, median, gmean, logstd, p16, p84) of the values, NaN left out");
  m.def(
      "derived_quantities",
      [](const Float64Array& cy, const Float64Array& dy, const Float64Array& du,
         const Float64Array& reduction, const Float64Array& ductility) {
        const auto n = cy.size();
        if (dy.size() != n || du.size() != n || reduction.size() != n || ductility.size() != n)
          throw std::invalid_argument("cy, dy, du, R and ductility differ in length");
        py::array_t<double> sd(n), c(n), psa(n);
        for (py::ssize_t i = 0; i < n; ++i) {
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
