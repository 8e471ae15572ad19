// Long computations that Ctrl-C stops at once.
//
// Python runs its signal handlers (KeyboardInterrupt for SIGINT) on the main thread between
// bytecodes, so a C++ call that keeps the main thread for seconds used to take a Ctrl-C only when
// it returned. run_interruptibly() runs the work on a thread of its own and waits for it without
// the GIL, taking the GIL back every few milliseconds to let Python run the handlers of signals
// that came (PyErr_CheckSignals). When a handler raises, the call raises at once. The engines have
// no point at which a spectrum can stop part way, so the work goes on to its end on its own thread
// and its result is dropped: nothing half done reaches the caller, and the caller's arrays are not
// used after the call returned (the work owns copies of its inputs). Such threads are joined when
// the interpreter exits.
//
// Off the main thread (a Dask worker's thread, any threading.Thread) no signal handler can run, so
// the work runs on the calling thread as before, with the GIL released.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace torvek::python {

// True on the interpreter's main thread, the one signal handlers run on. Needs the GIL.
bool on_main_thread();

// Keeps a thread whose result nobody waits for any more, to be joined when the interpreter exits.
// Needs the GIL and no Python exception pending.
void let_finish(std::thread worker) noexcept;

namespace detail {

template <typename Result>
struct Outcome {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::optional<Result> result;
  std::exception_ptr error;
};

}  // namespace detail

// Runs work() (which must not touch Python objects) and returns its result or rethrows its
// exception; raises the signal handler's exception (py::error_already_set) when one raises first.
template <typename Work>
auto run_interruptibly(Work work) -> std::invoke_result_t<Work&> {
  using Result = std::invoke_result_t<Work&>;
  if (!on_main_thread()) {
    pybind11::gil_scoped_release release;
    return work();
  }
  auto outcome = std::make_shared<detail::Outcome<Result>>();
  std::thread worker([outcome, work = std::move(work)]() mutable {
    std::optional<Result> result;
    std::exception_ptr error;
    try {
      result.emplace(work());
    } catch (...) {
      error = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(outcome->mutex);
    outcome->result = std::move(result);
    outcome->error = error;
    outcome->done = true;
    outcome->finished.notify_all();
  });
  for (;;) {
    bool done = false;
    {
      pybind11::gil_scoped_release release;
      std::unique_lock<std::mutex> lock(outcome->mutex);
      done = outcome->finished.wait_for(lock, std::chrono::milliseconds(20),
                                        [&] { return outcome->done; });
    }
    if (done) break;
    if (PyErr_CheckSignals() != 0) {
      pybind11::error_already_set interrupted;  // takes the handler's exception, so that
      let_finish(std::move(worker));            // Python can be called again before it is raised
      throw interrupted;
    }
  }
  worker.join();
  if (outcome->error) std::rethrow_exception(outcome->error);
  return std::move(*outcome->result);
}

}  // namespace torvek::python
