#include "registry_choices.hpp"

#include <cstddef>
#include <string_view>

#include "torvek/hysteresis.hpp"
#include "torvek/records.hpp"

namespace torvek::cli {
namespace {

std::string joined(const std::vector<std::string>& names, std::string_view between, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? last : between;
    out += names[i];
  }
  return out;
}

template <class Keep>
std::vector<std::string> law_names(Keep keep) {
  std::vector<std::string> out;
  for (const SpringLaw& law : spring_laws())
    if (keep(law)) out.emplace_back(law.name);
  return out;
}

}  // namespace

std::vector<std::string> spring_law_choices() {
  return law_names([](const SpringLaw&) { return true; });
}

std::string spring_law_type_name() { return joined(spring_law_choices(), "|", "|"); }

std::string laws_taking_alpha() {
  return joined(law_names([](const SpringLaw& law) { return law.alpha == AlphaRule::post_yield_ratio; }), ", ",
                " and ");
}


std::vector<std::string> input_format_choices() {
  std::vector<std::string> out{"auto"};
  for (const records::FormatInfo& f : records::record_formats()) out.emplace_back(f.name);
  return out;
}

std::string input_format_names() {
  std::vector<std::string> names;
  for (const records::FormatInfo& f : records::record_formats()) names.emplace_back(f.name);
  return joined(names, ", ", ", ");
}

}  // namespace torvek::cli
