// The record readers for Python. A ReadError becomes torvek.ReadError (a ValueError) carrying the
// reader's message, file and line, so a script can report exactly where a file went wrong.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "bindings.hpp"
#include "torvek/records.hpp"

namespace py = pybind11;

namespace torvek::python {
namespace {

using records::Format;
using records::Unit;

Unit parse_unit_or_raise(const std::string& text) {
  if (const std::string problem = records::unit_problem(text); !problem.empty())
    throw py::value_error(problem);
  return *records::parse_unit(text);
}

records::ReadOptions read_options(const std::optional<std::string>& format,
                                  const std::optional<std::string>& units, std::optional<double> dt,
                                  std::size_t column) {
  records::ReadOptions options;
  if (format) {
    const auto f = records::parse_format(*format);
    // The readers also take spellings such as "AT2" or "k-net"; a name they do not know is
    // refused with the names every front end lists.
    if (!f) refuse_choice("format", *format, records::format_choices());
    options.format = *f;
  }
  if (units) options.units = parse_unit_or_raise(*units);
  options.dt = dt;
  options.column = column;
  return options;
}

// The values are copied because the vector belongs to a record that is destroyed when read_with
// returns, while the array may live on in Python.
py::array_t<double> to_array(const std::vector<double>& v) {
  py::array_t<double> out(static_cast<py::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), out.mutable_data());
  return out;
}

py::dict to_dict(const records::Record& r) {
  py::dict d;
  d["name"] = r.name;
  d["path"] = r.path;
  d["format"] = std::string(records::format_name(r.format));
  d["unit"] = r.unit == Unit::unknown ? py::object(py::none())
                                      : py::str(std::string(records::unit_name(r.unit)));
  d["unit_from_file"] = r.unit_from_file;
  d["time"] = to_array(r.time);
  d["accel"] = to_array(r.accel);
  d["description"] = r.description;
  return d;
}

// Raises torvek.ReadError; the class lives in Python (torvek/_errors.py) so that it pickles and
// can be caught as a ValueError everywhere.
[[noreturn]] void raise_read_error(const records::ReadError& e) {
  const py::object cls = py::module_::import("torvek._errors").attr("ReadError");
  const py::object exc = cls(py::str(e.message()), py::str(e.file()), e.line());
  // The error indicator must be set before the throw, because error_already_set takes the pending
  // Python exception from it. All of this needs the interpreter lock.
  PyErr_SetObject(cls.ptr(), exc.ptr());
  throw py::error_already_set();
}

// Runs the reader and converts its outcome. The callable must not touch Python objects, because it
// is called without the interpreter lock.
template <typename Read>
py::dict read_with(Read&& read) {
  std::optional<records::Record> record;
  std::optional<records::ReadError> error;
  {
    py::gil_scoped_release release;
    try {
      record = read();
    } catch (const records::ReadError& e) {
      // The error is only stored here, as the lock is still released inside this block. Raising it
      // creates Python objects, so that waits until the scope has closed.
      error = e;
    }
  }
  if (error) raise_read_error(*error);
  return to_dict(*record);
}

}  // namespace

void bind_records(py::module_& m) {
  m.def(
      "read_record",
      [](const std::string& path, const std::optional<std::string>& format,
         const std::optional<std::string>& units, std::optional<double> dt, std::size_t column,
         std::uint64_t max_bytes, double wait_seconds, std::size_t channel) {
        records::ReadOptions options = read_options(format, units, dt, column);
        options.channel = channel;
        options.max_bytes = max_bytes;
        options.wait_seconds = wait_seconds;
        return read_with([&] { return records::read_record(path, options); });
      },
      py::arg("path"), py::arg("format") = py::none(), py::arg("units") = py::none(),
      py::arg("dt") = py::none(), py::arg("column") = 0,
      py::arg("max_bytes") = records::kDefaultMaxInputBytes,
      py::arg("wait_seconds") = records::kDefaultInputWaitSeconds, py::arg("channel") = 0);
  m.def(
      "parse_record",
      [](const py::bytes& content, const std::string& name,
         const std::optional<std::string>& format, const std::optional<std::string>& units,
         std::optional<double> dt, std::size_t column, std::size_t channel) {
        records::ReadOptions options = read_options(format, units, dt, column);
        options.channel = channel;
        const std::string text = content;
        return read_with([&] { return records::parse_record(text, name, options); });
      },
      py::arg("content"), py::arg("name"), py::arg("format") = py::none(),
      py::arg("units") = py::none(), py::arg("dt") = py::none(), py::arg("column") = 0,
      py::arg("channel") = 0);
  // Units are spelled many ways ("gal", "cm/s/s", "m/s^2"); the package keeps the readers' one
  // canonical name, so spectra of records and of bare arrays compare and tabulate alike.
  m.def("unit_name", [](const std::string& unit) {
    return std::string(records::unit_name(parse_unit_or_raise(unit)));
  });
  m.def("standard_gravity", [](const std::string& unit) {
    return records::standard_gravity(parse_unit_or_raise(unit));
  });
}

}  // namespace torvek::python
