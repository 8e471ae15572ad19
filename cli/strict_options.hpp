// Command-line options whose values are read by the strict parsers of list_parsing.hpp instead of
// CLI11's own conversions, which accept hexadecimal ("0x10"), skip empty list items ("4,,2") and
// take blanks on one side only. A value that fails is a usage error naming the option.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace torvek::cli {

// Comma-separated decimal numbers; the option may be repeated, each adding its items.
CLI::Option* add_decimal_list_option(CLI::App& command, const std::string& names,
                                     std::vector<double>& target, const std::string& help);
// One decimal number, above 0 (torvek::parameters::check_positive).
CLI::Option* add_positive_decimal_option(CLI::App& command, const std::string& names,
                                         double& target, const std::string& help);
// One decimal number, accepted by `check` (a torvek/parameters.hpp check: "" when accepted).
CLI::Option* add_decimal_option(CLI::App& command, const std::string& names, double& target,
                                std::string (*check)(double), const std::string& help);
// One whole number, accepted by `check` (a torvek/parameters.hpp check: "" when accepted).
CLI::Option* add_whole_option(CLI::App& command, const std::string& names, std::int32_t& target,
                              std::string (*check)(std::int64_t), const std::string& help);
CLI::Option* add_whole_option(CLI::App& command, const std::string& names, std::size_t& target,
                              std::string (*check)(std::int64_t), const std::string& help);

}  // namespace torvek::cli
