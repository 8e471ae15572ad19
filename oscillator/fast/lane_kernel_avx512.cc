// The lane kernel built for AVX-512: 8 and 16 lanes in 8-wide registers, and a one-lane build.
#include <cstdint>
#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "oscillator/epp_force.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"

// On x86 this file is built with its instruction set and without FMA (oscillator/CMakeLists.txt);
// a build that lost its flags would offer a kernel of the generic vectors under this name. AVX-512
// F has fused multiply-adds of its own whatever -mno-fma says: -ffp-contract=off keeps the compiler
// from forming them.
#if (defined(__x86_64__) || defined(__i386__)) && \
    (!defined(__AVX512F__) || !defined(__AVX512DQ__) || defined(__FMA__))
#error "lane_kernel_avx512.cc must be built with -mavx512f -mavx512dq -mno-fma"
#endif

namespace torvek {
namespace {
#include "oscillator/fast/lane_kernel.inc"

#ifdef __AVX512F__
// The lanes of VectorLanes<8, N> (the arithmetic, loads, stores, abs and max) with the comparisons
// AVX-512 makes: a mask register of one bit per lane. A selection then blends by the mask itself
// and any / all read its bits, where masks kept in vector registers would be turned into mask
// registers for every blend and back for every comparison. The predicates are the ordered ones, as
// C++'s comparisons are: false whenever either side is NaN (only != is unordered, and the body has
// none).
template <int N>
struct MaskLanes : VectorLanes<8, N> {
  using V = typename VectorLanes<8, N>::V;
  struct M {
    __mmask8 r[N];
  };
  template <int kPredicate>
  static M compare(const V& a, const V& b) {
    M out;
    for (int j = 0; j < N; ++j) out.r[j] = _mm512_cmp_pd_mask(a.r[j], b.r[j], kPredicate);
    return out;
  }
  static M eq(const V& a, const V& b) { return compare<_CMP_EQ_OQ>(a, b); }
  static M gt(const V& a, const V& b) { return compare<_CMP_GT_OQ>(a, b); }
  static M lt(const V& a, const V& b) { return compare<_CMP_LT_OQ>(a, b); }
  static M ge(const V& a, const V& b) { return compare<_CMP_GE_OQ>(a, b); }
  static M band(const M& a, const M& b) {
    M out;
    for (int j = 0; j < N; ++j) out.r[j] = static_cast<__mmask8>(a.r[j] & b.r[j]);
    return out;
  }
  static M bor(const M& a, const M& b) {
    M out;
    for (int j = 0; j < N; ++j) out.r[j] = static_cast<__mmask8>(a.r[j] | b.r[j]);
    return out;
  }
  static M bnot(const M& a) {
    M out;
    for (int j = 0; j < N; ++j) out.r[j] = static_cast<__mmask8>(~a.r[j]);
    return out;
  }
  static M sel_mask(const M& m, const M& a, const M& b) {
    M out;
    for (int j = 0; j < N; ++j)
      out.r[j] = static_cast<__mmask8>((m.r[j] & a.r[j]) | (~m.r[j] & b.r[j]));
    return out;
  }
  static M eq_mask(const M& a, const M& b) {
    M out;
    for (int j = 0; j < N; ++j) out.r[j] = static_cast<__mmask8>(~(a.r[j] ^ b.r[j]));
    return out;
  }
  // m ? a : b, lane by lane.
  static V sel(const M& m, const V& a, const V& b) {
    V out;
    for (int j = 0; j < N; ++j) out.r[j] = _mm512_mask_blend_pd(m.r[j], b.r[j], a.r[j]);
    return out;
  }
  static bool any(const M& m) {
    unsigned acc = m.r[0];
    for (int j = 1; j < N; ++j) acc |= m.r[j];
    return acc != 0;
  }
  static bool all(const M& m) {
    unsigned acc = m.r[0];
    for (int j = 1; j < N; ++j) acc &= m.r[j];
    return acc == 0xffu;
  }
};
#endif
}  // namespace

// No build wider than 16 lanes: kMaxLanes bounds every pass, and the widths beyond it have not been
// timed on a core that runs these instructions.
#ifdef __AVX512F__
extern const LaneKernelBuilds kAvx512LaneBuilds =
    describe_builds<ScalarLanes, MaskLanes<1>, MaskLanes<2>>();
#else
// Built without the instruction set (a target that has not got it, where the registry's CPU check
// fails): the same widths with the compiler's generic vectors.
extern const LaneKernelBuilds kAvx512LaneBuilds =
    describe_builds<ScalarLanes, VectorLanes<8, 1>, VectorLanes<8, 2>>();
#endif

}  // namespace torvek
