// The small pieces every table writer of the command line shares: writing a piece of text, a text
// cell of a CSV row, and a period as the tables print it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace torvek::cli {

// Writes text to out; false when not all of it could be written.
bool put(std::FILE* out, std::string_view text);

// A text as one CSV field, quoted only where it has to be (RFC 4180): a comma, a quote or a line
// break inside; quotes doubled.
std::string csv_field(std::string_view text);

// The cells of one CSV line as the tables write it: a cell in double quotes may hold commas and
// doubled quotes; a carriage return outside quotes (a CR LF line end) is dropped.
std::vector<std::string> csv_cells(std::string_view line);

// The period as the double nearest its printed decimal, so that JSON shows 0.01 for the routine's
// first period, as the CSV does (the exact period is the float nearest it; see torvek/periods.hpp).
double printed_period(double period);

}  // namespace torvek::cli
