// The choices of the options that name a registry entry (--model, --input-format), read from the
// library's registries so that a new spring law or record format needs no edit here.
#pragma once

#include <string>
#include <vector>

namespace torvek::cli {

std::vector<std::string> spring_law_choices();        // "epp", "bilinear", "clough"
std::string spring_law_type_name();                   // "epp|bilinear|clough"
std::string laws_taking_alpha();                      // "bilinear and clough"

std::vector<std::string> input_format_choices();      // "auto", then every record format
std::string input_format_names();                     // "peer, cosmos, csmip, smc, knet, esm, columns"

}  // namespace torvek::cli
