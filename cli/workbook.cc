/*
 * Turns CSV text into an .xlsx workbook and sends its bytes to an open stream. write_workbook
 * builds the book under a temporary name and has write_sheet add one worksheet per table. The
 * parameters are first written as CSV too, so they take the same path as the tables. libxlsxwriter
 * puts the file together when the book is closed, so the copy to the stream has to come after the
 * close.
 */
#include "workbook.hpp"

#include <xlsxwriter.h>

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "table_text.hpp"

namespace torvek::cli {
namespace {

bool write_sheet(lxw_workbook* book, const WorkbookSheet& sheet, lxw_format* bold) {
  lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name.c_str());
  if (ws == nullptr) return false;
  std::string_view text = sheet.csv;
  lxw_row_t row = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // When no newline is left, end is npos: this takes the rest as the last row and text becomes
    // empty, which ends the loop.
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::vector<std::string> cells = csv_cells(line);
    for (lxw_col_t col = 0; col < cells.size(); ++col) {
      const std::string& cell = cells[col];
      if (cell.empty()) continue;
      double v = 0;
      // A cell is numeric only if all of it parses to a finite value: 0.5 is, while 0.5s, nan and
      // anything in the header row stay text.
      const auto [stop, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
      const bool number =
          row > 0 && ec == std::errc() && stop == cell.data() + cell.size() && std::isfinite(v);
      const lxw_error e =
          number ? worksheet_write_number(ws, row, col, v, nullptr)
                 : worksheet_write_string(ws, row, col, cell.c_str(), row == 0 ? bold : nullptr);
      if (e != LXW_NO_ERROR) return false;
    }
    ++row;
  }
  worksheet_freeze_panes(ws, 1, 0);  // the header stays in view
  return true;
}

}  // namespace

bool write_workbook(const std::vector<WorkbookSheet>& sheets,
                    const std::vector<std::pair<std::string, std::string>>& parameters,
                    std::FILE* out) {
  // libxlsxwriter writes a file by name: the workbook is made in a private temporary file, then
  // copied into `out` (the command line's output, installed whole or not at all).
  std::string path = (std::filesystem::temp_directory_path() / "torvek-workbook-XXXXXX").string();
  // mkstemp writes the real name over the X's in path, so it must run before Remove copies path.
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return false;
  ::close(fd);
  struct Remove {
    std::string path;
    ~Remove() { std::remove(path.c_str()); }
  } remove{path};

  lxw_workbook* book = workbook_new(path.c_str());
  if (book == nullptr) return false;
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  bool ok = true;
  for (const WorkbookSheet& sheet : sheets) ok = ok && write_sheet(book, sheet, bold);
  std::string table = "parameter,value\n";
  for (const auto& [name, value] : parameters) {
    // Inner quotes are doubled, CSV style: a"b becomes "a""b".
    std::string quoted = "\"";
    for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    table += name + "," + quoted + "\"\n";
  }
  ok = ok && write_sheet(book, {"parameters", table}, bold);
  // The close comes first in the condition because it also frees the book, which is needed even
  // when a sheet failed.
  if (workbook_close(book) != LXW_NO_ERROR || !ok) {
    if (errno == 0) errno = EIO;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return in.good() || in.eof() ? std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size()
                               : false;
}

}  // namespace torvek::cli
