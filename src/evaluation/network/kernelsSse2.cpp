// SSE2: every x86-64 CPU has it, so the portable build runs this path.
#include "evaluation/network/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace evaluation::network {

#if defined(__SSE2__)
namespace {

// The unaligned form accepts any address, so callers owe no 16-byte alignment.
inline __m128i load128(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store128(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// A move's few rows with the loop over them unrolled: the counts are template arguments.
template <int Adds, int Subs>
void sse2UpdateFixed(int16_t* out, const int16_t* in, const int16_t* const* adds, const int16_t* const* subs) {
    // Eight values a step. Every row is read at offset i before out is written there, so in-place
    // use gives the same sums.
    for (int i = 0; i < Hidden; i += 8) {
        __m128i v = load128(in + i);
        // The counts are known at compile time, so each instance holds only the loads it needs,
        // with no inner loop.
        if constexpr (Adds > 0) v = _mm_add_epi16(v, load128(adds[0] + i));
        if constexpr (Adds > 1) v = _mm_add_epi16(v, load128(adds[1] + i));
        if constexpr (Subs > 0) v = _mm_sub_epi16(v, load128(subs[0] + i));
        if constexpr (Subs > 1) v = _mm_sub_epi16(v, load128(subs[1] + i));
        store128(out + i, v);
    }
}

void sse2Update(int16_t* out, const int16_t* in, const int16_t* const* adds, int addCount, const int16_t* const* subs,
                int subCount) {
    // A move that is not castling adds one row and subtracts one or two; castling with both pieces
    // moving gives 2 and 2.
    if (addCount == 1 && subCount == 1) return sse2UpdateFixed<1, 1>(out, in, adds, subs);
    if (addCount == 1 && subCount == 2) return sse2UpdateFixed<1, 2>(out, in, adds, subs);
    if (addCount == 2 && subCount == 2) return sse2UpdateFixed<2, 2>(out, in, adds, subs);
    // The general form for refresh, which passes up to 32 rows and nothing to subtract, and for
    // empty changes.
    for (int i = 0; i < Hidden; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        for (int k = 0; k < addCount; ++k)
            v = _mm_add_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(adds[k] + i)));
        for (int k = 0; k < subCount; ++k)
            v = _mm_sub_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(subs[k] + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
}

// Each 32-bit lane adds 2 * 64 products of at most 255 * 32768: no overflow.
int64_t sse2Output(const int16_t* us, const int16_t* them, const int16_t* weights) {
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(QA);
    __m128i sum = _mm_setzero_si128();
    for (int half = 0; half < 2; ++half) {
        const int16_t* acc = half == 0 ? us : them;
        const int16_t* w = weights + half * Hidden;
        for (int i = 0; i < Hidden; i += 8) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i));
            // The 16-bit minimum and maximum are signed in SSE2, as the sums are, so a negative
            // sum becomes 0 and not 255.
            a = _mm_min_epi16(_mm_max_epi16(a, zero), top);
            // Neighbouring products are added in pairs, so eight values fill four lanes.
            sum = _mm_add_epi32(sum, _mm_madd_epi16(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i))));
        }
    }
    // The aligned store below requires a 16-byte boundary.
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
    // Starting from an int64 keeps the additions wide: four lanes near their limit of 1.07 billion
    // would not fit in 32 bits.
    return int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}

}  // namespace

Kernels sse2Kernels() { return {"sse2", sse2Update, sse2Output}; }
#else
// Without SSE2 the name remains but the functions are null, and bestKernels goes on to the scalar
// path.
Kernels sse2Kernels() { return {"sse2", nullptr, nullptr}; }
#endif

}  // namespace evaluation::network
