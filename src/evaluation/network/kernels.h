// The network's inner loops, once per instruction set. Every path computes the same
// integers (int16 sums wrap alike, the output is summed exactly), so that each gives
// the scalar path's score to the unit.
#pragma once

#include <cstdint>

namespace evaluation::network {

inline constexpr int Inputs = 768;
inline constexpr int Hidden = 256;
inline constexpr int QA = 255;
inline constexpr int QB = 64;
inline constexpr int Scale = 400;

// out = in + the rows of adds - the rows of subs, Hidden values each. out may be in.
using UpdateFn = void (*)(int16_t* out, const int16_t* in, const int16_t* const* adds, int addCount,
                          const int16_t* const* subs, int subCount);
// sum over i of clamp(us[i], 0, QA) * weights[i] + clamp(them[i], 0, QA) * weights[Hidden + i].
using OutputFn = int64_t (*)(const int16_t* us, const int16_t* them, const int16_t* weights);

struct Kernels {
    const char* name;
    UpdateFn update;
    OutputFn output;
};

// Each path, or one with null functions where this build has no such instructions.
Kernels scalarKernels();
Kernels sse2Kernels();
Kernels avx2Kernels();
Kernels neonKernels();
Kernels simd128Kernels();

// The fastest path this build has: the one the engine runs.
const Kernels& bestKernels();

}  // namespace evaluation::network
