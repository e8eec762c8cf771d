// SHA-1 compression on the SHA-NI instructions (Intel SHA extensions).
// The chaining words A..D live in one vector register, A in the top lane;
// E rides in the top lane of the message vector that SHA1RNDS4 consumes.
// Each SHA1RNDS4 does four of the 80 steps of FIPS 180-1 with the step
// function its immediate names (0: steps 0-19, 1: 20-39, 2: 40-59,
// 3: 60-79); SHA1NEXTE derives the next E (A of four steps back, rotated by
// 30) and adds it to the next message group; SHA1MSG1, an XOR and SHA1MSG2
// compute the next four schedule words from the previous sixteen.
//
// Only this file's functions use the instructions (function-level target
// attributes), so the rest of the library keeps the baseline instruction
// set; they run only where the processor's feature word says kSha.
#include "digest/digest.h"

#ifdef XQ_SHA1_SHANI

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

// A 32-bit Windows caller guarantees only 4-byte stack alignment, while
// GCC assumes 16 for the vector spills of a 32-bit function: the entry
// realigns the stack there.
#if defined(__i386__)
#define XQ_SHANI_TARGET __attribute__((target("sha,sse4.1,ssse3"), force_align_arg_pointer))
#else
#define XQ_SHANI_TARGET __attribute__((target("sha,sse4.1,ssse3")))
#endif
#define XQ_SHANI_STEP inline __attribute__((always_inline, target("sha,sse4.1,ssse3")))

namespace xq {
namespace {

// Group I (steps 4I to 4I + 3).  g[I % 4] holds message group I - 4 on
// entry (for I >= 4) and group I after it; g[(I + 1..3) % 4] hold groups
// I - 3, I - 2 and I - 1.  e is the E input of this group (for I = 0 the
// caller's E plus the first group), abcd the words before these steps;
// `before` receives abcd as it was, from which SHA1NEXTE makes the next E.
template <int I>
XQ_SHANI_STEP void Group(__m128i &abcd, __m128i &before, __m128i (&g)[4]) {
    if constexpr (I >= 4) {
        // W[t] = S^1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]), four at a time.
        g[I % 4] = _mm_sha1msg2_epu32(
            _mm_xor_si128(_mm_sha1msg1_epu32(g[I % 4], g[(I + 1) % 4]), g[(I + 2) % 4]),
            g[(I + 3) % 4]);
    }
    const __m128i e = _mm_sha1nexte_epu32(before, g[I % 4]);
    before = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, I / 5);
}

template <int... I>
XQ_SHANI_STEP void Groups(__m128i &abcd, __m128i &before, __m128i (&g)[4],
                          std::integer_sequence<int, I...>) {
    (Group<I + 1>(abcd, before, g), ...);
}

}  // namespace

XQ_SHANI_TARGET
void Sha1CompressShaNi(std::uint32_t *h, const std::uint8_t *blocks, std::size_t n) noexcept {
    // Reverses the 16 bytes of a group: big-endian words, word 0 on top.
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h)), 0x1B);
    __m128i e = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);
    for (; n != 0; --n, blocks += 64) {
        const __m128i abcdStart = abcd, eStart = e;
        __m128i g[4];
        for (int i = 0; i < 4; ++i)
            g[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 16 * i)), reverse);
        // Group 0 takes E as it stands; groups 1..19 derive it.
        __m128i before = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e, g[0]), 0);
        Groups(abcd, before, g, std::make_integer_sequence<int, 19>{});
        // E after step 79 is A of four steps back rotated by 30; SHA1NEXTE
        // adds it to the starting E (whose lower lanes are zero).
        e = _mm_sha1nexte_epu32(before, eStart);
        abcd = _mm_add_epi32(abcd, abcdStart);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(h), _mm_shuffle_epi32(abcd, 0x1B));
    h[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace xq

#endif  // XQ_SHA1_SHANI
