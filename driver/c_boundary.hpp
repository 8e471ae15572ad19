// The exported routine has no status to return and no exception may cross into a C host, so what
// escapes its work ends the process here, each kind with its own diagnostic:
//   - a prepared record whose arrays do not fit a 32-bit size: status 179;
//   - memory that cannot be obtained (std::bad_alloc): status 41, "insufficient virtual memory";
//   - anything else is a defect of this library, not a memory shortage: it is named as an internal
//     error and the process aborts (SIGABRT, with a core dump where they are enabled), so that it
//     is neither hidden behind a misleading status nor mistaken for a host's own exit code.
#pragma once

#include <exception>
#include <new>

#include "driver/fatal_error.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

template <typename Work>
void at_c_boundary(Work&& work) noexcept {
  try {
    work();
  } catch (const PreparedRecordTooLarge&) {
    fatal_error(kArraySizeOverflowCode, kArraySizeOverflowText);
  } catch (const std::bad_alloc&) {
    fatal_error(kInsufficientMemoryCode, kInsufficientMemoryText);
  } catch (const std::exception& e) {
    internal_error(e.what());
  } catch (...) {
    internal_error("an exception of a type that is not a std::exception");
  }
}

}  // namespace torvek
