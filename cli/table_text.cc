#include "table_text.hpp"

#include <charconv>

#include "torvek/periods.hpp"

namespace torvek::cli {

bool put(std::FILE* out, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

double printed_period(double period) {
  const std::string text = format_period(period);
  double value = period;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace torvek::cli
