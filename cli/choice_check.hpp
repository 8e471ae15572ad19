// The check of an option that takes a name from a fixed list (--engine, --search, --format,
// --plot-y, --model, --input-format): it refuses any other name in the words every front end uses
// (torvek::parameters::check_choice), "--engine: 'slow' is not one of: fast, reference".
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace CLI {
class Validator;
}  // namespace CLI

namespace torvek::cli {

// `names` must outlive the check: the library's lists and registries, which live for the program.
CLI::Validator choice_check(std::span<const std::string_view> names);

// The option's type as --help shows it and --help-json reads its choices from: "fast|reference".
std::string choice_type_name(std::span<const std::string_view> names);

}  // namespace torvek::cli
