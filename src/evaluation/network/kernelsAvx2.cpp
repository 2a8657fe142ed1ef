// AVX2, for the fast x86-64 build: this file alone is compiled with -mavx2 (and
// outside the unity build), so that no other code of the engine changes.
#include "evaluation/network/kernels.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace evaluation::network {

#if defined(__AVX2__)
namespace {

// Unaligned access, so rows and sums may start at any int16 address.
inline __m256i load256(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store256(int16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// A move's few rows with the loop over them unrolled: the counts are template arguments.
template <int Adds, int Subs>
void avx2UpdateFixed(int16_t* out, const int16_t* in, const int16_t* const* adds, const int16_t* const* subs) {
    // Takes 16 values a step, 16 steps for the 256. A block is fully read before it is stored,
    // which is what lets out be in.
    for (int i = 0; i < Hidden; i += 16) {
        __m256i v = load256(in + i);
        // The untaken branches are not compiled, so adds[1] is not read when there is just one
        // row.
        if constexpr (Adds > 0) v = _mm256_add_epi16(v, load256(adds[0] + i));
        if constexpr (Adds > 1) v = _mm256_add_epi16(v, load256(adds[1] + i));
        if constexpr (Subs > 0) v = _mm256_sub_epi16(v, load256(subs[0] + i));
        if constexpr (Subs > 1) v = _mm256_sub_epi16(v, load256(subs[1] + i));
        store256(out + i, v);
    }
}

void avx2Update(int16_t* out, const int16_t* in, const int16_t* const* adds, int addCount, const int16_t* const* subs,
                int subCount) {
    // The usual shapes: 1 and 1 for a quiet move, 1 and 2 for a capture, 2 and 2 for castling. The
    // rest, such as a refresh with up to 32 rows or an empty change, takes the general loop.
    if (addCount == 1 && subCount == 1) return avx2UpdateFixed<1, 1>(out, in, adds, subs);
    if (addCount == 1 && subCount == 2) return avx2UpdateFixed<1, 2>(out, in, adds, subs);
    if (addCount == 2 && subCount == 2) return avx2UpdateFixed<2, 2>(out, in, adds, subs);
    // The block stays in a register while all rows are applied, so out is written once per block.
    // With no rows this is a plain copy.
    for (int i = 0; i < Hidden; i += 16) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        for (int k = 0; k < addCount; ++k)
            v = _mm256_add_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(adds[k] + i)));
        for (int k = 0; k < subCount; ++k)
            v = _mm256_sub_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(subs[k] + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
    }
}

int64_t avx2Output(const int16_t* us, const int16_t* them, const int16_t* weights) {
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(QA);
    __m256i sum = _mm256_setzero_si256();
    for (int half = 0; half < 2; ++half) {
        const int16_t* acc = half == 0 ? us : them;
        const int16_t* w = weights + half * Hidden;
        for (int i = 0; i < Hidden; i += 16) {
            __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i));
            // Signed comparisons: -5 becomes 0 and 300 becomes 255.
            a = _mm256_min_epi16(_mm256_max_epi16(a, zero), top);
            // madd multiplies 16 pairs and adds neighbours into eight 32-bit lanes. Over 32 steps
            // a lane gathers 64 products of at most 255 * 32768, about 535 million, which fits.
            sum = _mm256_add_epi32(sum,
                                   _mm256_madd_epi16(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i))));
        }
    }
    // Unaligned: MinGW's g++ does not align the stack to 32 bytes.
    int32_t lanes[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), sum);
    int64_t total = 0;
    // Added in 64 bits, because eight full lanes could reach about 4.28 billion, beyond int32.
    for (int32_t lane : lanes) total += lane;
    return total;
}

}  // namespace

Kernels avx2Kernels() { return {"avx2", avx2Update, avx2Output}; }
#else
// Defined in every build so that the caller links; the null update makes bestKernels pass over it.
Kernels avx2Kernels() { return {"avx2", nullptr, nullptr}; }
#endif

}  // namespace evaluation::network
