#include "torvek/kernels.hpp"

namespace torvek {

std::string_view kernel_name(Kernel kernel) {
  switch (kernel) {
    case Kernel::automatic: return "automatic";
    case Kernel::scalar: return "scalar";
    case Kernel::sse2: return "sse2";
    case Kernel::avx2: return "avx2";
  }
  return "unknown";
}

}  // namespace torvek
