// One-dimensional float64 numpy arrays to and from std::vector, for the bindings that copy their
// inputs before releasing the GIL (the Python layer has already converted array-likes).
#pragma once

#include <pybind11/numpy.h>

#include <algorithm>
#include <vector>

namespace torvek::python {

using Float64Array =
    pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast>;

inline std::vector<double> vector_of(const Float64Array& a) {
  if (a.ndim() != 1) throw pybind11::value_error("expected a one-dimensional array");
  return std::vector<double>(a.data(), a.data() + a.size());
}

template <typename T>
pybind11::array_t<T> array_of(const std::vector<T>& v) {
  pybind11::array_t<T> out(static_cast<pybind11::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), out.mutable_data());
  return out;
}

}  // namespace torvek::python
