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

// One group of four steps, with A..D updated in place: the copy that keeps
// the words before the steps for the next E is taken beside SHA1RNDS4,
// not on the chain through it, which SHA1RNDS4's latency alone sets (the
// compiler, left to the intrinsics, may put the copy on the chain instead).
// `next` is the next group's message, or for the last group the starting E.
template <int K>
XQ_SHANI_STEP __m128i Rounds(__m128i &abcd, __m128i e, __m128i next) {
    __m128i save;
    __asm__("movdqa %[abcd], %[save]\n\t"
            "sha1rnds4 %[k], %[e], %[abcd]\n\t"
            "sha1nexte %[next], %[save]"
            : [abcd] "+x"(abcd), [save] "=&x"(save)
            : [e] "x"(e), [next] "x"(next), [k] "i"(K));
    return save;
}

// Group I (steps 4I to 4I + 3) takes e, its E with its message words
// added, and returns the next group's.  g[(I + 1) % 4] holds message group
// I - 3 on entry (for I >= 3) and group I + 1 after the schedule step;
// g[(I + 2..4) % 4] hold groups I - 2, I - 1 and I.
template <int I>
XQ_SHANI_STEP __m128i Group(__m128i &abcd, __m128i e, __m128i (&g)[4]) {
    constexpr int J = I + 1;
    if constexpr (J >= 4) {
        // W[t] = S^1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]), four at a time.
        g[J % 4] = _mm_sha1msg2_epu32(
            _mm_xor_si128(_mm_sha1msg1_epu32(g[J % 4], g[(J + 1) % 4]), g[(J + 2) % 4]),
            g[(J + 3) % 4]);
    }
    return Rounds<I / 5>(abcd, e, g[J % 4]);
}

template <int... I>
XQ_SHANI_STEP __m128i Groups(__m128i &abcd, __m128i e, __m128i (&g)[4],
                             std::integer_sequence<int, I...>) {
    ((e = Group<I>(abcd, e, g)), ...);
    return e;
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
        // Group 0 takes E as it stands; each group derives the next one's.
        const __m128i e19 =
            Groups(abcd, _mm_add_epi32(e, g[0]), g, std::make_integer_sequence<int, 19>{});
        // E after step 79 is A of four steps back rotated by 30; SHA1NEXTE
        // adds it to the starting E (whose lower lanes are zero).
        e = Rounds<3>(abcd, e19, eStart);
        abcd = _mm_add_epi32(abcd, abcdStart);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(h), _mm_shuffle_epi32(abcd, 0x1B));
    h[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace xq

#endif  // XQ_SHA1_SHANI
