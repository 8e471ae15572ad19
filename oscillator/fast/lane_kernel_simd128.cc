// The lane kernel built for WebAssembly's 128-bit SIMD: 4, 6 and 8 lanes in 2-wide registers (the
// SSE2 kernel's shapes), and a one-lane build. WebAssembly's f64x2 arithmetic is IEEE double
// arithmetic lane by lane and has no fused multiply-add, so these builds give the bits of every
// other kernel.
//
// Outside a WebAssembly build with SIMD this file still builds, with the compiler's generic vector
// code; the registry offers it only where it is the real thing.
#include <cstdint>
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#elif defined(__SSE2__)
#include <immintrin.h>
#endif

#include "oscillator/epp_force.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"

#if defined(__EMSCRIPTEN__) && !defined(__wasm_simd128__)
#error "lane_kernel_simd128.cc must be built with -msimd128"
#endif

namespace torvek {
namespace {
#include "oscillator/fast/lane_kernel.inc"
}  // namespace

#ifdef __wasm_simd128__
extern const bool kSimd128Built = true;
#else
extern const bool kSimd128Built = false;
#endif

extern const LaneKernelBuilds kSimd128LaneBuilds =
    describe_builds<ScalarLanes, VectorLanes<2, 2>, VectorLanes<2, 3>, VectorLanes<2, 4>>();

}  // namespace torvek
