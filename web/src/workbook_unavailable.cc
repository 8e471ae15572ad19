// Excel workbooks are written with libxlsxwriter, which is not part of the WebAssembly build: a
// --xlsx in the browser fails with ENOTSUP, as a PNG does. The entry point cli/workbook.cc defines
// for the native program.
#include <cerrno>

#include "workbook.hpp"

namespace torvek::cli {

bool write_workbook(const std::vector<WorkbookSheet>&,
                    const std::vector<std::pair<std::string, std::string>>&, std::FILE*) {
  errno = ENOTSUP;
  return false;
}

}  // namespace torvek::cli
