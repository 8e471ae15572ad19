// The lane kernels a caller may ask the fast engine for, by name. The names come from the kernels'
// own registry, below the engine, so the lane kernels need nothing of the routine's API to say
// which they are.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace torvek {

// "automatic" picks the widest kernel the CPU runs, of those timed faster than the narrower ones
// ("avx512" runs only when asked for by name).
inline constexpr std::string_view kAutomaticKernel = "automatic";

// "automatic", then the name of every lane kernel compiled in, narrowest first ("scalar", "sse2",
// "avx2", "avx512" on x86).
std::span<const std::string_view> kernel_names();

// The names of kernel_names() that this CPU runs, in the same order ("automatic" always).
std::vector<std::string_view> available_kernels();

}  // namespace torvek
