#include "choice_check.hpp"

#include <string>

#include <CLI/CLI.hpp>

#include "torvek/parameters.hpp"

namespace torvek::cli {

CLI::Validator choice_check(std::span<const std::string_view> names) {
  // No description: the option's type ("fast|reference") already lists the names in --help.
  return CLI::Validator(
      [names](std::string& text) { return parameters::check_choice(text, names); }, "");
}

std::string choice_type_name(std::span<const std::string_view> names) {
  std::string out;
  for (const std::string_view name : names) (out += out.empty() ? "" : "|") += name;
  return out;
}

}  // namespace torvek::cli
