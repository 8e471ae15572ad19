/*
 * Registers command-line options whose text is parsed and checked by the program's own functions
 * instead of CLI11's conversions. Each registration hands CLI11 a callback that parses the text,
 * applies the check where there is one, and only then writes the target. A failure in either step
 * becomes a CLI::ValidationError under the option's first name.
 */
#include "strict_options.hpp"

#include <CLI/CLI.hpp>

#include "list_parsing.hpp"
#include "torvek/parameters.hpp"

namespace torvek::cli {
namespace {

// The option's long name for messages ("--nsub" of "--nsub,-n").
std::string display_name(const std::string& names) { return names.substr(0, names.find(',')); }

template <typename Parse>
auto parsed(const std::string& names, Parse&& parse) {
  // Only ListError is translated; other exceptions pass through unchanged.
  try {
    return parse();
  } catch (const ListError& e) {
    throw CLI::ValidationError(display_name(names), e.what());
  }
}

template <typename Whole>
CLI::Option* add_whole(CLI::App& command, const std::string& names, Whole& target,
                       std::string (*check)(std::int64_t), const std::string& help) {
  // The callback runs after this function has returned, so names and check are copied into it,
  // while target is held by reference and must outlive the parsing.
  return command.add_option_function<std::string>(
      names,
      [names, &target, check](const std::string& text) {
        const std::int64_t value = parsed(names, [&] { return parse_whole(text); });
        // The check sees the 64-bit value before it is narrowed, so it has to refuse what Whole
        // cannot hold: 4294967297 cast to std::int32_t would become 1.
        if (const std::string problem = check(value); !problem.empty()) {
          throw CLI::ValidationError(display_name(names), problem);
        }
        target = static_cast<Whole>(value);
      },
      help);
}

}  // namespace

CLI::Option* add_decimal_list_option(CLI::App& command, const std::string& names,
                                     std::vector<double>& target, const std::string& help) {
  return command.add_option_function<std::vector<std::string>>(
      names,
      [names, &target](const std::vector<std::string>& texts) {
        // Assigned only once the whole list has parsed, so a bad entry leaves the earlier list as
        // it was; a good list replaces it and does not add to it.
        target = parsed(names, [&] { return parse_decimal_list(texts); });
      },
      help);
}

CLI::Option* add_positive_decimal_option(CLI::App& command, const std::string& names,
                                         double& target, const std::string& help) {
  return add_decimal_option(command, names, target, parameters::check_positive, help);
}

CLI::Option* add_decimal_option(CLI::App& command, const std::string& names, double& target,
                                std::string (*check)(double), const std::string& help) {
  return command.add_option_function<std::string>(
      names,
      [names, &target, check](const std::string& text) {
        const double value = parsed(names, [&] { return parse_decimal(text); });
        if (const std::string problem = check(value); !problem.empty()) {
          throw CLI::ValidationError(display_name(names), problem);
        }
        target = value;
      },
      help);
}

CLI::Option* add_whole_option(CLI::App& command, const std::string& names, std::int32_t& target,
                              std::string (*check)(std::int64_t), const std::string& help) {
  return add_whole(command, names, target, check, help);
}

CLI::Option* add_whole_option(CLI::App& command, const std::string& names, std::size_t& target,
                              std::string (*check)(std::int64_t), const std::string& help) {
  return add_whole(command, names, target, check, help);
}

}  // namespace torvek::cli
