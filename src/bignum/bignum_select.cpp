// The constant-time table lookup of the fixed-window exponentiation: every
// entry is read and combined under a mask that keeps only the wanted one,
// so that neither the memory touched nor any branch depends on the index.
// With AVX2 the entries are combined 256 bits at a time.
//
// CT: the index is used only to form masks (a vector compare, or the
// arithmetic of NonZeroMask); the loops run over every entry and limb.
#include "bignum/bignum_mont.h"

#if XQ_BN_MULX
#include <immintrin.h>
#endif

namespace xq::bn {
namespace {

template <unsigned L>
void SelectPortable(const Limb (*table)[L], unsigned size, unsigned index, Limb *out) noexcept {
    for (unsigned j = 0; j < L; ++j) out[j] = 0;
    for (unsigned i = 0; i < size; ++i) {
        const Word differs = i ^ index;
        // All ones when i == index: (differs | -differs) has its top bit
        // set exactly when differs is not zero.
        const Limb mask = static_cast<Limb>(((differs | (0u - differs)) >> 31) ^ 1u);
        const Limb keep = static_cast<Limb>(0 - mask);
        for (unsigned j = 0; j < L; ++j) out[j] |= table[i][j] & keep;
    }
}

#if XQ_BN_MULX
template <unsigned L>
__attribute__((target("avx2"))) void SelectAvx2(const Limb (*table)[L], unsigned size,
                                                unsigned index, Limb *out) noexcept {
    static_assert(L % 4 == 0);
    const __m256i want = _mm256_set1_epi64x(index);
    __m256i acc[L / 4];
    for (unsigned k = 0; k < L / 4; ++k) acc[k] = _mm256_setzero_si256();
    for (unsigned i = 0; i < size; ++i) {
        const __m256i keep = _mm256_cmpeq_epi64(_mm256_set1_epi64x(i), want);
        for (unsigned k = 0; k < L / 4; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(table[i] + 4 * k));
            acc[k] = _mm256_or_si256(acc[k], _mm256_and_si256(v, keep));
        }
    }
    for (unsigned k = 0; k < L / 4; ++k)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 4 * k), acc[k]);
}
#endif

}  // namespace

template <unsigned L>
void SelectEntry(const Limb (*table)[L], unsigned size, unsigned index, Limb *out) noexcept {
#if XQ_BN_MULX
    if constexpr (L % 4 == 0 && L <= 32)
        if (cpu::Has(cpu::kAvx2)) return SelectAvx2<L>(table, size, index, out);
#endif
    SelectPortable<L>(table, size, index, out);
}

template void SelectEntry<4>(const Limb (*)[4], unsigned, unsigned, Limb *) noexcept;
template void SelectEntry<8>(const Limb (*)[8], unsigned, unsigned, Limb *) noexcept;
template void SelectEntry<16>(const Limb (*)[16], unsigned, unsigned, Limb *) noexcept;
template void SelectEntry<32>(const Limb (*)[32], unsigned, unsigned, Limb *) noexcept;
#if !XQ_BN_MULX || !defined(__SIZEOF_INT128__)
template void SelectEntry<64>(const Limb (*)[64], unsigned, unsigned, Limb *) noexcept;
#endif

}  // namespace xq::bn
