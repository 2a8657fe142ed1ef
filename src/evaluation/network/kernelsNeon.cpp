// NEON, which every aarch64 CPU has.
#include "evaluation/network/kernels.h"

#if defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace evaluation::network {

#if defined(__ARM_NEON) && defined(__aarch64__)
namespace {

// A move's few rows with the loop over them unrolled: the counts are template arguments.
template <int Adds, int Subs>
void neonUpdateFixed(int16_t* out, const int16_t* in, const int16_t* const* adds, const int16_t* const* subs) {
    // Eight values a step, 32 steps. The store comes after all loads of the block, so updating in
    // place works.
    for (int i = 0; i < Hidden; i += 8) {
        int16x8_t v = vld1q_s16(in + i);
        // These adds and subtracts wrap at 16 bits instead of saturating, as the scalar path does.
        if constexpr (Adds > 0) v = vaddq_s16(v, vld1q_s16(adds[0] + i));
        if constexpr (Adds > 1) v = vaddq_s16(v, vld1q_s16(adds[1] + i));
        if constexpr (Subs > 0) v = vsubq_s16(v, vld1q_s16(subs[0] + i));
        if constexpr (Subs > 1) v = vsubq_s16(v, vld1q_s16(subs[1] + i));
        vst1q_s16(out + i, v);
    }
}

void neonUpdate(int16_t* out, const int16_t* in, const int16_t* const* adds, int addCount, const int16_t* const* subs,
                int subCount) {
    // Quiet moves, captures and castling in turn; a promotion falls under the first or second by
    // whether it captures.
    if (addCount == 1 && subCount == 1) return neonUpdateFixed<1, 1>(out, in, adds, subs);
    if (addCount == 1 && subCount == 2) return neonUpdateFixed<1, 2>(out, in, adds, subs);
    if (addCount == 2 && subCount == 2) return neonUpdateFixed<2, 2>(out, in, adds, subs);
    // Serves any other counts, above all the long row lists of refresh.
    for (int i = 0; i < Hidden; i += 8) {
        int16x8_t v = vld1q_s16(in + i);
        for (int k = 0; k < addCount; ++k) v = vaddq_s16(v, vld1q_s16(adds[k] + i));
        for (int k = 0; k < subCount; ++k) v = vsubq_s16(v, vld1q_s16(subs[k] + i));
        vst1q_s16(out + i, v);
    }
}

int64_t neonOutput(const int16_t* us, const int16_t* them, const int16_t* weights) {
    const int16x8_t zero = vdupq_n_s16(0), top = vdupq_n_s16(QA);
    int32x4_t sum = vdupq_n_s32(0);
    for (int half = 0; half < 2; ++half) {
        const int16_t* acc = half == 0 ? us : them;
        const int16_t* w = weights + half * Hidden;
        for (int i = 0; i < Hidden; i += 8) {
            // Clamps to 0..QA before multiplying; the weights are left as they are.
            const int16x8_t a = vminq_s16(vmaxq_s16(vld1q_s16(acc + i), zero), top);
            const int16x8_t b = vld1q_s16(w + i);
            // The low four and then the high four products are widened to 32 bits and added to the
            // same four lanes. A lane takes 2 products a step, 128 in all, at most about 1.07
            // billion.
            sum = vmlal_s16(sum, vget_low_s16(a), vget_low_s16(b));
            sum = vmlal_high_s16(sum, a, b);
        }
    }
    // Widens while adding across, since the four lanes together may exceed 32 bits.
    return vaddlvq_s32(sum);
}

}  // namespace

Kernels neonKernels() { return {"neon", neonUpdate, neonOutput}; }
#else
// Stands in on other targets, where the null functions mark the path as absent.
Kernels neonKernels() { return {"neon", nullptr, nullptr}; }
#endif

}  // namespace evaluation::network
