// Numbers given on the command line, read strictly: "4,,2" is not "4,2", "0x10" is not 16, "" is
// not 0. An item is a decimal number (optional sign, digits with an optional point, optional
// exponent) with blanks allowed on either side; anything else, and an empty item, is an error
// naming the item.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvek::cli {

// The text is not a number or a list of numbers; what() says which item and why.
class ListError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// One decimal number.
double parse_decimal(std::string_view item);
// One whole number (digits, optional sign), in the range of int64.
std::int64_t parse_whole(std::string_view item);
// Comma-separated decimal numbers, one or more; each of `texts` (an option given several times)
// contributes its items in order.
std::vector<double> parse_decimal_list(const std::vector<std::string>& texts);

}  // namespace torvek::cli
