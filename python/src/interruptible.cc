#include "interruptible.hpp"

#include <vector>

namespace py = pybind11;

namespace torvek::python {
namespace {

// Threads let finish; only touched with the GIL held.
std::vector<std::thread>& unfinished() {
  static auto* threads = new std::vector<std::thread>;  // never destroyed: joined at exit instead
  return *threads;
}

void join_unfinished() {
  std::vector<std::thread> threads;
  threads.swap(unfinished());
  py::gil_scoped_release release;  // a thread may still be at work; it needs no GIL to finish
  for (std::thread& t : threads) t.join();
}

}  // namespace

bool on_main_thread() {
  // Never released: a module reference must not be dropped after the interpreter is gone.
  static const auto* threading = new py::object(py::module_::import("threading"));
  return threading->attr("current_thread")().is(threading->attr("main_thread")());
}

void let_finish(std::thread worker) noexcept {
  // Once: before the interpreter tears down, the work still running ends and its thread is joined.
  static const bool registered = [] {
    try {
      py::module_::import("atexit").attr("register")(py::cpp_function(&join_unfinished));
      return true;
    } catch (py::error_already_set& e) {
      e.discard_as_unraisable("torvek: registering the join of interrupted work at exit");
      return false;
    }
  }();
  if (!registered) {
    worker.detach();  // nothing left to join it: it ends with the process
    return;
  }
  unfinished().push_back(std::move(worker));
}

}  // namespace torvek::python
