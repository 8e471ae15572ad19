// The lane kernels a caller may ask the fast engine for. They are named below the engine, by the
// kernels themselves, so the lane kernels need nothing of the routine's API to say which they are.
#pragma once

#include <string_view>

namespace torvek {

// Lane kernels of the fast engine. `automatic` picks the widest one the CPU runs.
enum class Kernel { automatic, scalar, sse2, avx2 };

std::string_view kernel_name(Kernel kernel);

}  // namespace torvek
