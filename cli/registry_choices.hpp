// The choices of the options that name a registry entry (--model), read from the
// library's registries so that a new spring law or record format needs no edit here.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace torvek::cli {

std::span<const std::string_view> spring_law_choices();  // "epp", "bilinear", "clough"

std::string input_format_names();  // "peer, cosmos, csmip, smc, knet, esm, columns"

}  // namespace torvek::cli
