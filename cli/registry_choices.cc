/*
 * Turns the library's registries of spring laws and record formats into option choices and help
 * text. The law names are gathered on the first call and kept, while the format names are joined
 * afresh each time.
 */
#include "registry_choices.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

#include "torvek/hysteresis.hpp"
#include "torvek/records.hpp"

namespace torvek::cli {
namespace {

std::string joined(std::span<const std::string_view> names, std::string_view between,
                   std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? last : between;
    out += names[i];
  }
  return out;
}

template <class Keep>
std::vector<std::string_view> law_names(Keep keep) {
  std::vector<std::string_view> out;
  for (const SpringLaw& law : spring_laws())
    if (keep(law)) out.push_back(law.name);
  return out;
}

}  // namespace

std::span<const std::string_view> spring_law_choices() {
  // Static because the returned span merely points at the vector's elements; an ordinary local
  // would leave it dangling.
  static const std::vector<std::string_view> names =
      law_names([](const SpringLaw&) { return true; });
  return names;
}

std::string input_format_names() {
  std::vector<std::string_view> names;
  for (const records::FormatInfo& f : records::record_formats()) names.push_back(f.name);
  return joined(names, ", ", ", ");
}

}  // namespace torvek::cli
