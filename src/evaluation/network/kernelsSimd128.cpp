// WebAssembly's 128-bit SIMD, for the web build (compiled with -msimd128).
#include "evaluation/network/kernels.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace evaluation::network {

#if defined(__wasm_simd128__)
namespace {

// A move's few rows with the loop over them unrolled: the counts are template arguments.
template <int Adds, int Subs>
void simd128UpdateFixed(int16_t* out, const int16_t* in, const int16_t* const* adds, const int16_t* const* subs) {
    // Covers the 256 values in 32 steps of eight, finishing each block before storing it, so out
    // may be the same array as in.
    for (int i = 0; i < Hidden; i += 8) {
        v128_t v = wasm_v128_load(in + i);
        // Lane arithmetic wraps modulo 65536, so the order of adds and subtracts cannot change the
        // result.
        if constexpr (Adds > 0) v = wasm_i16x8_add(v, wasm_v128_load(adds[0] + i));
        if constexpr (Adds > 1) v = wasm_i16x8_add(v, wasm_v128_load(adds[1] + i));
        if constexpr (Subs > 0) v = wasm_i16x8_sub(v, wasm_v128_load(subs[0] + i));
        if constexpr (Subs > 1) v = wasm_i16x8_sub(v, wasm_v128_load(subs[1] + i));
        wasm_v128_store(out + i, v);
    }
}

void simd128Update(int16_t* out, const int16_t* in, const int16_t* const* adds, int addCount,
                   const int16_t* const* subs, int subCount) {
    // The common move shapes avoid the inner loops over rows; the counts must match exactly, as
    // the fixed version reads just that many pointers.
    if (addCount == 1 && subCount == 1) return simd128UpdateFixed<1, 1>(out, in, adds, subs);
    if (addCount == 1 && subCount == 2) return simd128UpdateFixed<1, 2>(out, in, adds, subs);
    if (addCount == 2 && subCount == 2) return simd128UpdateFixed<2, 2>(out, in, adds, subs);
    // Any other counts end here, zero rows included, which copies in to out.
    for (int i = 0; i < Hidden; i += 8) {
        v128_t v = wasm_v128_load(in + i);
        for (int k = 0; k < addCount; ++k) v = wasm_i16x8_add(v, wasm_v128_load(adds[k] + i));
        for (int k = 0; k < subCount; ++k) v = wasm_i16x8_sub(v, wasm_v128_load(subs[k] + i));
        wasm_v128_store(out + i, v);
    }
}

int64_t simd128Output(const int16_t* us, const int16_t* them, const int16_t* weights) {
    const v128_t zero = wasm_i16x8_splat(0), top = wasm_i16x8_splat(QA);
    v128_t sum = wasm_i32x4_splat(0);
    // The first pass pairs the side to move with weights 0 to 255, the second the opponent with
    // 256 to 511.
    for (int half = 0; half < 2; ++half) {
        const int16_t* acc = half == 0 ? us : them;
        const int16_t* w = weights + half * Hidden;
        for (int i = 0; i < Hidden; i += 8) {
            // The signed maximum removes negatives, then the minimum caps at 255.
            const v128_t a = wasm_i16x8_min(wasm_i16x8_max(wasm_v128_load(acc + i), zero), top);
            // The dot product multiplies eight pairs and adds neighbours, giving four 32-bit
            // lanes. Each receives 128 products over both halves, at most about 1.07 billion, so
            // none overflows.
            sum = wasm_i32x4_add(sum, wasm_i32x4_dot_i16x8(a, wasm_v128_load(w + i)));
        }
    }
    // The first operand is widened, which makes the whole chain of additions 64-bit.
    return int64_t{wasm_i32x4_extract_lane(sum, 0)} + wasm_i32x4_extract_lane(sum, 1) +
           wasm_i32x4_extract_lane(sum, 2) + wasm_i32x4_extract_lane(sum, 3);
}

}  // namespace

Kernels simd128Kernels() { return {"simd128", simd128Update, simd128Output}; }
#else
// Keeps the symbol present without SIMD; bestKernels tests update for null and moves on.
Kernels simd128Kernels() { return {"simd128", nullptr, nullptr}; }
#endif

}  // namespace evaluation::network
