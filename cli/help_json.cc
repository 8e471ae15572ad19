#include "help_json.hpp"

#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

namespace torvek::cli {
namespace {

constexpr std::string_view kFlagName = "--help-json";
constexpr std::string_view kReadsPrefix = "reads-input:";

std::string_view input_file_name(InputFile kind) {
  switch (kind) {
    case InputFile::file:
      return "file";
    case InputFile::file_or_text:
      return "file-or-text";
    case InputFile::at_file:
      return "at-file";
    case InputFile::record_list:
      return "record-list";
  }
  return "file";
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
    out.push_back(text.substr(start, at - start));
  }
  out.push_back(text.substr(start));
  return out;
}

std::vector<CLI::Validator*> checks_of(CLI::Option& option) {
  std::vector<CLI::Validator*> checks;
  for (int i = 0;; ++i) {
    try {
      checks.push_back(option.get_validator(i));
    } catch (const CLI::OptionNotFound&) {
      break;
    }
  }
  return checks;
}

// The alternatives of a type such as "verified|routine", when the option's checks accept every one
// of them: the option takes names from that list. A type such as "FILE.svg|FILE.png" names a kind
// of file, not choices; it has no check that accepts those words.
nlohmann::ordered_json choices_of(CLI::Option& option) {
  const std::string type = option.get_type_name();
  if (type.find('|') == std::string::npos) return nullptr;
  std::vector<CLI::Validator*> checks = checks_of(option);
  std::erase_if(checks, [](CLI::Validator* c) { return c->get_name().rfind(kReadsPrefix, 0) == 0; });
  if (checks.empty()) return nullptr;
  const std::vector<std::string> names = split(type, '|');
  for (const std::string& name : names) {
    for (CLI::Validator* check : checks) {
      std::string value = name;
      if (!(*check)(value).empty()) return nullptr;
    }
  }
  return names;
}

// The kind of input file reads_input marked the option with, or null.
nlohmann::ordered_json reads_of(CLI::Option& option) {
  for (CLI::Validator* check : checks_of(option)) {
    const std::string& name = check->get_name();
    if (name.rfind(kReadsPrefix, 0) == 0) return name.substr(kReadsPrefix.size());
  }
  return nullptr;
}

std::string kind_of(const CLI::Option& option) {
  if (option.get_positional() && !option.nonpositional()) return "positional";
  if (option.get_expected_max() == 0) return "flag";
  return option.get_expected_max() > 1 ? "list" : "value";
}

}  // namespace

CLI::Validator reads_input(InputFile kind) {
  // Checks nothing (the option's own parsing does) and describes nothing in --help.
  CLI::Validator mark([](const std::string&) { return std::string(); }, "",
                      std::string(kReadsPrefix) + std::string(input_file_name(kind)));
  return mark;
}

std::string describe_options(const CLI::App& command) {
  nlohmann::ordered_json options = nlohmann::ordered_json::array();
  const CLI::Option* help = command.get_help_ptr();
  for (const CLI::Option* listed : command.get_options()) {
    if (listed == help) continue;
    auto& option =
        const_cast<CLI::Option&>(*listed);  // CLI11 gives the validators of a mutable option only
    std::vector<std::string> names;
    for (const std::string& s : option.get_snames()) names.push_back("-" + s);
    for (const std::string& l : option.get_lnames()) names.push_back("--" + l);
    nlohmann::ordered_json o;
    o["name"] = option.get_lnames().empty() ? option.get_name() : option.get_lnames().front();
    o["names"] = names;
    o["kind"] = kind_of(option);
    o["type"] = option.get_type_name();
    o["default"] = option.get_default_str();
    o["required"] = option.get_required();
    o["choices"] = choices_of(option);
    o["help"] = option.get_description();
    o["reads"] = reads_of(option);
    options.push_back(std::move(o));
  }
  nlohmann::ordered_json doc;
  doc["command"] = command.get_name();
  doc["description"] = command.get_description();
  doc["options"] = std::move(options);
  return doc.dump(1) + "\n";
}

bool asks_for_help_json(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    if (argv[i] == kFlagName) return true;
  }
  return false;
}

}  // namespace torvek::cli
