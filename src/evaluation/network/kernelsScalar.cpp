/*
 * Gives the plain loops whose results the vector paths must match, and chooses the path the engine
 * runs. bestKernels asks each vector path in turn and falls back on the scalar one, which needs no
 * special instructions.
 */
#include "evaluation/network/kernels.h"

#include <initializer_list>

namespace evaluation::network {

namespace {

void scalarUpdate(int16_t* out, const int16_t* in, const int16_t* const* adds, int addCount, const int16_t* const* subs,
                  int subCount) {
    for (int i = 0; i < Hidden; ++i) {
        // Summed in int and cut to 16 bits only at the end: 32767 + 1 is stored as -32768, the
        // same as wrapping at each step.
        int v = in[i];
        for (int k = 0; k < addCount; ++k) v += adds[k][i];
        for (int k = 0; k < subCount; ++k) v -= subs[k][i];
        out[i] = static_cast<int16_t>(v);  // wraps as the vector adds do
    }
}

int64_t scalarOutput(const int16_t* us, const int16_t* them, const int16_t* weights) {
    int64_t sum = 0;
    for (int i = 0; i < Hidden; ++i) {
        const int a = us[i] < 0 ? 0 : us[i] > QA ? QA : us[i];
        const int b = them[i] < 0 ? 0 : them[i] > QA ? QA : them[i];
        // The two products together stay below 17 million in size, so int holds them before they
        // join the 64-bit sum.
        sum += a * weights[i] + b * weights[Hidden + i];
    }
    return sum;
}

}  // namespace

Kernels scalarKernels() { return {"scalar", scalarUpdate, scalarOutput}; }

const Kernels& bestKernels() {
    // Chosen once, on the first call, and kept for the life of the program, so the reference stays
    // valid.
    static const Kernels best = [] {
        // The order is the preference: an AVX2 build has SSE2 as well, so avx2 must come first.
        for (Kernels k : {avx2Kernels(), neonKernels(), simd128Kernels(), sse2Kernels()})
            if (k.update) return k;
        return scalarKernels();
    }();
    return best;
}

}  // namespace evaluation::network
