// The two parallel lines shared by RIPEMD-128 and RIPEMD-160 (Dobbertin,
// Bosselaers, Preneel, "RIPEMD-160: A Strengthened Version of RIPEMD",
// 1996; ISO/IEC 10118-3).  RIPEMD-160 runs five rounds of sixteen steps on
// five words, RIPEMD-128 the first four rounds on four words; each compress
// function combines the two lines itself.
#ifndef XQ32_SRC_DIGEST_RIPEMD_H
#define XQ32_SRC_DIGEST_RIPEMD_H

#include <cstddef>
#include <cstdint>
#include <utility>

#include "merkle_damgard.h"

namespace xq::ripemd {

// The designers' tables: the word permutation rho, pi(i) = 9i + 5 mod 16,
// and the rotation of each round by message word index.
constexpr std::uint8_t kRho[16] = {7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8};
constexpr std::uint8_t kShiftByWord[5][16] = {
    {11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8},
    {12, 13, 11, 15, 6, 9, 9, 7, 12, 15, 11, 13, 7, 8, 7, 7},
    {13, 15, 14, 11, 7, 7, 6, 8, 13, 14, 13, 12, 5, 5, 6, 9},
    {14, 11, 12, 14, 8, 6, 5, 5, 15, 12, 15, 14, 9, 9, 8, 6},
    {15, 12, 13, 13, 9, 5, 8, 6, 14, 11, 12, 11, 8, 6, 5, 5},
};

// Per-step message word and rotation of one line: round j of the left line
// reads word rho^j(i) at step i, the right line rho^j(pi(i)).
struct Schedule {
    std::uint8_t word[80];
    std::uint8_t shift[80];
};

constexpr Schedule MakeSchedule(bool right) {
    Schedule s{};
    for (std::size_t j = 0; j < 5; ++j) {
        for (std::size_t i = 0; i < 16; ++i) {
            std::size_t w = right ? (9 * i + 5) % 16 : i;
            for (std::size_t n = 0; n < j; ++n) w = kRho[w];
            s.word[16 * j + i] = static_cast<std::uint8_t>(w);
            s.shift[16 * j + i] = kShiftByWord[j][w];
        }
    }
    return s;
}

inline constexpr Schedule kLeft = MakeSchedule(false);
inline constexpr Schedule kRight = MakeSchedule(true);
static_assert(kLeft.word[16] == 7 && kLeft.word[79] == 13 && kLeft.shift[16] == 7);
static_assert(kRight.word[0] == 5 && kRight.word[16] == 6 && kRight.word[79] == 11);
static_assert(kRight.shift[0] == 8 && kRight.shift[79] == 11);

// Added constants: left line 0, 2^30 sqrt(2), sqrt(3), sqrt(5), sqrt(7);
// right line 2^30 cbrt(2), cbrt(3), cbrt(5), cbrt(7), then 0 in its last round.
constexpr std::uint32_t kLeftK[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
constexpr std::uint32_t kRightK[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9};

// Step I of one line over kWords chaining words (rounds = kWords).  The
// names A..E rotate over v[] instead of the words moving.  B is the word
// the previous step of the line produced: the sum starts with what does not
// wait for it, and each boolean function is written so that B meets the
// fewest operations (f4's two terms share no bit, so its OR is a sum and
// C AND NOT D is added before B is known).  Message words are read from the
// block itself: no copy of them is made.
template <std::size_t kWords, bool kRightLine, std::size_t I>
XQ_STEP void Step(std::uint32_t (&v)[kWords], const std::uint8_t *block) noexcept {
    constexpr std::size_t kRounds = kWords;
    constexpr std::size_t a = (kWords - I % kWords) % kWords, b = (a + 1) % kWords,
                          c = (a + 2) % kWords, d = (a + 3) % kWords;
    constexpr std::size_t j = I / 16;
    constexpr int f = kRightLine ? static_cast<int>(kRounds - j) : static_cast<int>(j + 1);
    constexpr std::uint32_t k = kRightLine ? (j + 1 < kRounds ? kRightK[j] : 0) : kLeftK[j];
    constexpr const Schedule &sched = kRightLine ? kRight : kLeft;
    constexpr std::size_t word = sched.word[I];
    constexpr unsigned s = sched.shift[I];
    std::uint32_t sum = v[a] + md::LoadWord<md::ByteOrder::kLittle>(block + 4 * word);
    if constexpr (k != 0) sum += k;
    if constexpr (f == 1) {
        sum += v[b] ^ (v[c] ^ v[d]);  // x XOR y XOR z
    } else if constexpr (f == 2) {
        sum += v[d] ^ (v[b] & (v[c] ^ v[d]));  // (x AND y) OR (NOT x AND z)
    } else if constexpr (f == 3) {
        sum += (v[b] | ~v[c]) ^ v[d];  // (x OR NOT y) XOR z
    } else if constexpr (f == 4) {
        sum += v[c] & ~v[d];  // (x AND z) OR (y AND NOT z)
        sum += v[b] & v[d];
    } else {
        sum += v[b] ^ (v[c] | ~v[d]);  // x XOR (y OR NOT z)
    }
    if constexpr (kWords == 5) {
        constexpr std::size_t e = (a + 4) % 5;
        v[a] = md::Rotl(sum, s) + v[e];
        v[c] = md::Rotl(v[c], 10);
    } else {
        v[a] = md::Rotl(sum, s);
    }
}

// Both lines, step by step: the two are independent until the end of the
// block, so each fills the other's waits.
template <std::size_t kWords, std::size_t... I>
XQ_STEP void BothLines(std::uint32_t (&l)[kWords], std::uint32_t (&r)[kWords],
                       const std::uint8_t *block, std::index_sequence<I...>) noexcept {
    ((Step<kWords, false, I>(l, block), Step<kWords, true, I>(r, block)), ...);
}

// Compression of n blocks: both lines start from the chaining value, then
// word i of the new value is h[i+1] + left[i+2] + right[i+3], indexes taken
// modulo the word count (the designers' combination for both widths).
// CT: no branch or table index depends on the message.
template <std::size_t kWords>
void Compress(std::uint32_t *h, const std::uint8_t *blocks, std::size_t n) noexcept {
    std::uint32_t v[kWords];
    for (std::size_t i = 0; i < kWords; ++i) v[i] = h[i];
    for (; n != 0; --n, blocks += 64) {
        std::uint32_t l[kWords], r[kWords];
        for (std::size_t i = 0; i < kWords; ++i) l[i] = r[i] = v[i];
        BothLines<kWords>(l, r, blocks, std::make_index_sequence<16 * kWords>{});
        std::uint32_t next[kWords];
        for (std::size_t i = 0; i < kWords; ++i)
            next[i] = v[(i + 1) % kWords] + l[(i + 2) % kWords] + r[(i + 3) % kWords];
        for (std::size_t i = 0; i < kWords; ++i) v[i] = next[i];
    }
    for (std::size_t i = 0; i < kWords; ++i) h[i] = v[i];
}

}  // namespace xq::ripemd

#endif  // XQ32_SRC_DIGEST_RIPEMD_H
