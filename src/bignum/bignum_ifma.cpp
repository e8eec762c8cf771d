// Two exponentiations modulo moduli of the 512-bit or the 1024-bit width
// class at once on AVX-512 IFMA: the two halves of the Chinese-remainder
// private operation of a 1024-bit or a 2048-bit RSA key.  Numbers are 10 or
// 20 digits of 52 bits in the 64-bit lanes of two or three ZMM registers;
// VPMADD52LUQ and VPMADD52HUQ add the low and the high 52 bits of eight
// digit products per instruction, into lanes wide enough to take every sum
// without carrying.  The Montgomery product is the "almost Montgomery
// multiplication" of S. Gueron and V. Krasnov ("Software implementation of
// modular exponentiation, using advanced vector instructions
// architectures", WAIFI 2012; "Accelerating big integer arithmetic using
// Intel IFMA extensions", ARITH 2016): R = 2^(52 N) for N digits, digit by
// digit, operands and results below 2n (4n < R), so no subtraction is made
// until the very end.  Each digit step waits on the multiplier m_i derived
// from the step before; the two exponentiations are independent, so their
// steps are interleaved and each one's latency hides the other's.
//
// CT: constant-time in every operand; the work follows the width class and
// the exponent's bit count only (the fixed window runs over it whatever
// the exponent's value, and the table is read whole through masks).
#include "bignum/bignum_mont.h"

#if XQ_BN_IFMA

#include "frame/frame.h"

#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start some results from an undefined
// register, which -Wuninitialized reports at every use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace xq::bn::ifma {
namespace {

#define XQ_IFMA_TARGET __attribute__((target("avx512f,avx512vl,avx512ifma")))

constexpr std::uint64_t kDigitMask = (std::uint64_t{1} << 52) - 1;
constexpr unsigned kWindow = 4;  // 5 saves 2% of the products for 6 KiB more stack
constexpr unsigned kEntries = 1u << kWindow;

// The layout for moduli of W 32-bit words (16 or 32).
template <unsigned W>
struct Shape {
    static constexpr unsigned kDigits = (32 * W + 51) / 52;  // 10 or 20
    static constexpr unsigned kVectors = (kDigits + 7) / 8;  // 2 or 3
    static constexpr unsigned kLanes = 8 * kVectors;
    static constexpr unsigned kLimbs = W / 2;  // 64-bit limbs
};

template <unsigned W>
struct alignas(64) Digits {
    std::uint64_t d[Shape<W>::kLanes];
};

// One half's modulus and working numbers.
template <unsigned W>
struct Half {
    Digits<W> n;
    std::uint64_t k0;  // -n^-1 mod 2^52
    Digits<W> one;     // the number 1
    Digits<W> rr;      // R^2 mod n
    Digits<W> v;       // 2^(32 W) R mod n: a product with it shifts by W words
    Digits<W> acc;
    Digits<W> pick;
    Digits<W> chunk;
    Digits<W> table[kEntries];  // base^i R mod n (below 2n)
};

template <unsigned W>
struct PairState {
    Half<W> h[2];
    Montgomery<Shape<W>::kLimbs> mont[2];  // the powers of 2 by 64-bit products
    Limb x[2][Shape<W>::kLimbs];
    Word words[W];
};

// 52-bit digits from W words, and back (the value below 2^(32 W)).
template <unsigned W>
void ToDigits(const Word *w, Digits<W> &x) noexcept {
    for (unsigned j = 0; j < Shape<W>::kLanes; ++j) {
        std::uint64_t v = 0;
        if (j < Shape<W>::kDigits) {
            const unsigned bit = 52 * j;
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned word = bit / 32 + k;
                const int shift = static_cast<int>(32 * word) - static_cast<int>(bit);
                if (word < W && shift < 64) {
                    const std::uint64_t wv = w[word];
                    v |= shift >= 0 ? wv << shift : wv >> -shift;
                }
            }
            v &= kDigitMask;
        }
        x.d[j] = v;
    }
}

template <unsigned W>
void FromDigits(const Digits<W> &x, Word *w) noexcept {
    for (unsigned i = 0; i < W; ++i) {
        std::uint64_t v = 0;
        const unsigned bit = 32 * i;
        for (unsigned k = 0; k < 2; ++k) {
            const unsigned digit = bit / 52 + k;
            if (digit < Shape<W>::kDigits) {
                const int shift = static_cast<int>(52 * digit) - static_cast<int>(bit);
                v |= shift >= 0 ? x.d[digit] << shift : x.d[digit] >> -shift;
            }
        }
        w[i] = static_cast<Word>(v);
    }
}

// Normalises lanes holding up to 2^63 to 52-bit digits: every lane's
// excess moves one lane up, after which a lane is at most 2^52 + 2^11 and
// passes on at most one carry; those carries ripple through lanes of all
// ones, found at once by adding masks: the lanes receiving a carry are
// ((G << 1) + P) ^ P for G the lanes at or above 2^52 and P those equal to
// 2^52 - 1.  The value must fit the digits.
template <unsigned V>
XQ_IFMA_TARGET inline void Normalise(__m512i r[V]) noexcept {
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
    const __m512i zero = _mm512_setzero_si512();
    __m512i c[V];
    for (unsigned k = 0; k < V; ++k) {
        c[k] = _mm512_srli_epi64(r[k], 52);
        r[k] = _mm512_and_si512(r[k], mask);
    }
    // carries one lane up: lane 0 of each vector takes lane 7 of the one below
    r[0] = _mm512_add_epi64(r[0], _mm512_alignr_epi64(c[0], zero, 7));
    for (unsigned k = 1; k < V; ++k)
        r[k] = _mm512_add_epi64(r[k], _mm512_alignr_epi64(c[k], c[k - 1], 7));
    std::uint32_t g = 0, p = 0;
    for (unsigned k = 0; k < V; ++k) {
        g |= static_cast<std::uint32_t>(_mm512_cmpgt_epu64_mask(r[k], mask)) << (8 * k);
        p |= static_cast<std::uint32_t>(_mm512_cmpeq_epu64_mask(r[k], mask)) << (8 * k);
    }
    const std::uint32_t carried = ((g << 1) + p) ^ p;
    const __m512i oneLane = _mm512_set1_epi64(1);
    for (unsigned k = 0; k < V; ++k) {
        const __mmask8 m = static_cast<__mmask8>(carried >> (8 * k));
        r[k] = _mm512_and_si512(_mm512_mask_add_epi64(r[k], m, r[k], oneLane), mask);
    }
}

// out_h = a_h b_h / R mod n_h, below 2 n_h, for both halves at once.
// a, b below 2n as normalised digits (one of them may be up to 2^(32 W),
// the other below n: the result is then below 2n too); out may be a or b.
// Step i adds a_i b + m_i n and moves the digits one lane down.  The lowest
// lane, from which m_i comes, is kept exactly in a scalar (as OpenSSL's
// rsaz_avx512 does): it takes the whole 104-bit products a_i b_0 and
// m_i n_0, and the next lane as the vector held it before m_i n was added,
// with the low half of m_i n_1 added in the scalar too.  So m_{i+1} waits
// only on scalar arithmetic from m_i, and the vector lane 0, which would
// have had to wait for the broadcast of m_i, is never read.
template <unsigned W>
XQ_IFMA_TARGET void AmmPair(Half<W> *h, const Digits<W> *a0, const Digits<W> *b0,
                            Digits<W> *out0, const Digits<W> *a1, const Digits<W> *b1,
                            Digits<W> *out1) noexcept {
    constexpr unsigned V = Shape<W>::kVectors;
    __extension__ typedef unsigned __int128 Wide;
    const Digits<W> *a[2] = {a0, a1};
    const Digits<W> *b[2] = {b0, b1};
    Digits<W> *out[2] = {out0, out1};
    __m512i B[2][V], N[2][V], R[2][V];
    std::uint64_t low[2] = {0, 0};  // the exact value of lane 0
    const __m512i zero = _mm512_setzero_si512();
    for (int s = 0; s < 2; ++s)
        for (unsigned k = 0; k < V; ++k) {
            B[s][k] = _mm512_load_si512(b[s]->d + 8 * k);
            N[s][k] = _mm512_load_si512(h[s].n.d + 8 * k);
            R[s][k] = zero;
        }
    for (unsigned i = 0; i < Shape<W>::kDigits; ++i) {
        __m512i A[2], M[2];
        for (int s = 0; s < 2; ++s) {
            A[s] = _mm512_set1_epi64(static_cast<long long>(a[s]->d[i]));
            for (unsigned k = 0; k < V; ++k) R[s][k] = _mm512_madd52lo_epu64(R[s][k], A[s], B[s][k]);
        }
        for (int s = 0; s < 2; ++s) {
            const Wide sum = low[s] + static_cast<Wide>(a[s]->d[i]) * b[s]->d[0];
            const std::uint64_t m = (static_cast<std::uint64_t>(sum) * h[s].k0) & kDigitMask;
            const Wide lane0 = sum + static_cast<Wide>(m) * h[s].n.d[0];
            const std::uint64_t lane1 = static_cast<std::uint64_t>(
                _mm_extract_epi64(_mm512_castsi512_si128(R[s][0]), 1));
            low[s] = static_cast<std::uint64_t>(lane0 >> 52) + lane1 + ((m * h[s].n.d[1]) & kDigitMask);
            M[s] = _mm512_set1_epi64(static_cast<long long>(m));
            for (unsigned k = 0; k < V; ++k) R[s][k] = _mm512_madd52lo_epu64(R[s][k], M[s], N[s][k]);
            for (unsigned k = 0; k + 1 < V; ++k) R[s][k] = _mm512_alignr_epi64(R[s][k + 1], R[s][k], 1);
            R[s][V - 1] = _mm512_alignr_epi64(zero, R[s][V - 1], 1);
        }
        for (int s = 0; s < 2; ++s)
            for (unsigned k = 0; k < V; ++k) {
                R[s][k] = _mm512_madd52hi_epu64(R[s][k], A[s], B[s][k]);
                R[s][k] = _mm512_madd52hi_epu64(R[s][k], M[s], N[s][k]);
            }
    }
    for (int s = 0; s < 2; ++s) {
        R[s][0] = _mm512_mask_set1_epi64(R[s][0], 1, static_cast<long long>(low[s]));
        Normalise<V>(R[s]);
        for (unsigned k = 0; k < V; ++k) _mm512_store_si512(out[s]->d + 8 * k, R[s][k]);
    }
}

// x = x + y, normalised (the sum fits the digits).
template <unsigned W>
XQ_IFMA_TARGET void AddDigits(Digits<W> &x, const Digits<W> &y) noexcept {
    constexpr unsigned V = Shape<W>::kVectors;
    __m512i r[V];
    for (unsigned k = 0; k < V; ++k)
        r[k] = _mm512_add_epi64(_mm512_load_si512(x.d + 8 * k), _mm512_load_si512(y.d + 8 * k));
    Normalise<V>(r);
    for (unsigned k = 0; k < V; ++k) _mm512_store_si512(x.d + 8 * k, r[k]);
}

// pick = table[index] for both halves, reading every entry.
template <unsigned W>
XQ_IFMA_TARGET void SelectPair(Half<W> *h, unsigned index0, unsigned index1) noexcept {
    constexpr unsigned V = Shape<W>::kVectors;
    const unsigned index[2] = {index0, index1};
    for (int s = 0; s < 2; ++s) {
        const __m512i want = _mm512_set1_epi64(index[s]);
        __m512i v[V];
        for (unsigned k = 0; k < V; ++k) v[k] = _mm512_setzero_si512();
        for (unsigned e = 0; e < kEntries; ++e) {
            const __mmask8 hit = _mm512_cmpeq_epu64_mask(_mm512_set1_epi64(e), want);
            for (unsigned k = 0; k < V; ++k)
                v[k] = _mm512_mask_load_epi64(v[k], hit, h[s].table[e].d + 8 * k);
        }
        for (unsigned k = 0; k < V; ++k) _mm512_store_si512(h[s].pick.d + 8 * k, v[k]);
    }
}

// x = x - n when x >= n, for x below 2n (digits normalised).
template <unsigned W>
void ReduceOnce(Digits<W> &x, const Digits<W> &n) noexcept {
    Digits<W> d;
    std::uint64_t borrow = 0;
    for (unsigned j = 0; j < Shape<W>::kDigits; ++j) {
        const std::uint64_t v = x.d[j] - n.d[j] - borrow;
        d.d[j] = v & kDigitMask;
        borrow = v >> 63;
    }
    const std::uint64_t keep = borrow - 1;  // all ones when x >= n
    for (unsigned j = 0; j < Shape<W>::kDigits; ++j) x.d[j] = (d.d[j] & keep) | (x.d[j] & ~keep);
}

// Bits pos .. pos + count - 1 of the exponent as a number.
unsigned ExponentBits(const Word *e, unsigned pos, unsigned count) noexcept {
    unsigned v = 0;
    for (unsigned k = count; k-- > 0;) v = (v << 1) | ((e[(pos + k) / 32] >> ((pos + k) % 32)) & 1u);
    return v;
}

// For both moduli, with K = 32 W and R = 2^(52 N): V = 2^K R mod n and
// R^2 mod n, without division and in constant time, by the 64-bit
// Montgomery arithmetic (whose R is 2^K, so that its square of 2^k is
// 2^(2k - K)).  2^(K/2), below n in its width class, is doubled to
// 2^(K + 65) and squared s times to 2^(K + 65 2^s) = 2^(K + 52 N) = V (65 2^s
// is 52 N: 520 = 65 8 and 1040 = 65 16); V doubled 52 N - K times more is
// 2^(2 52 N) = R^2.  The two moduli's steps alternate, so that each one's
// carry chains overlap the other's.
template <unsigned W>
void Powers(PairState<W> &st, const Word *const mod[2]) noexcept {
    constexpr unsigned K = 32 * W, L = Shape<W>::kLimbs, RBits = 52 * Shape<W>::kDigits;
    constexpr unsigned squares = RBits / 65 == 8 ? 3 : 4;
    static_assert(65u << squares == RBits);
    for (int s = 0; s < 2; ++s) {
        WordsToLimbs<L>(mod[s], st.x[s]);
        st.mont[s].Setup(st.x[s]);
        for (Limb &v : st.x[s]) v = 0;
        st.x[s][L / 2] = 1;
    }
    for (unsigned k = K / 2; k < K + 65; ++k)
        for (int s = 0; s < 2; ++s) st.mont[s].Double(st.x[s]);
    for (unsigned k = 0; k < squares; ++k)
        for (int s = 0; s < 2; ++s) st.mont[s].Sqr(st.x[s], st.x[s]);
    for (int s = 0; s < 2; ++s) {
        LimbsToWords<L>(st.x[s], st.words);
        ToDigits<W>(st.words, st.h[s].v);
    }
    for (unsigned k = K; k < RBits; ++k)
        for (int s = 0; s < 2; ++s) st.mont[s].Double(st.x[s]);
    for (int s = 0; s < 2; ++s) {
        LimbsToWords<L>(st.x[s], st.words);
        ToDigits<W>(st.words, st.h[s].rr);
    }
}

template <unsigned W>
void Pow(const Word *const base[2], const Word *const exp[2], unsigned bits,
         const Word *const mod[2], Word *const out[2]) noexcept {
    Wiped<PairState<W>> held;
    PairState<W> &st = *held;
    Half<W> *h = st.h;
    for (int s = 0; s < 2; ++s) {
        ToDigits<W>(mod[s], h[s].n);
        const std::uint64_t n0 = (std::uint64_t{mod[s][1]} << 32) | mod[s][0];
        h[s].k0 = MontgomeryFactor(n0) & kDigitMask;
        h[s].one.d[0] = 1;
    }
    Powers<W>(st, mod);
    // The base in the domain, whatever its size, by Horner's rule over its
    // W-word chunks c_k: x R = (x' 2^(32 W) + c_k) R, where the product of
    // x' R with V gives x' 2^(32 W) R and that of c_k with R^2 gives c_k R.
    // A chunk is below 2^(32 W) and each product below 2n (x y / R + n with
    // x y below n R), so the sums stay below 4n, which the products take.
    constexpr unsigned chunks = kBnWords / W;
    for (int s = 0; s < 2; ++s) ToDigits<W>(base[s] + (chunks - 1) * W, h[s].chunk);
    AmmPair<W>(h, &h[0].chunk, &h[0].rr, &h[0].table[1], &h[1].chunk, &h[1].rr, &h[1].table[1]);
    for (unsigned c = chunks - 1; c-- > 0;) {
        for (int s = 0; s < 2; ++s) ToDigits<W>(base[s] + c * W, h[s].chunk);
        AmmPair<W>(h, &h[0].table[1], &h[0].v, &h[0].table[1], &h[1].table[1], &h[1].v,
                   &h[1].table[1]);
        AmmPair<W>(h, &h[0].chunk, &h[0].rr, &h[0].chunk, &h[1].chunk, &h[1].rr, &h[1].chunk);
        AddDigits<W>(h[0].table[1], h[0].chunk);
        AddDigits<W>(h[1].table[1], h[1].chunk);
    }
    AmmPair<W>(h, &h[0].rr, &h[0].one, &h[0].table[0], &h[1].rr, &h[1].one, &h[1].table[0]);
    for (unsigned e = 2; e < kEntries; ++e)
        AmmPair<W>(h, &h[0].table[e - 1], &h[0].table[1], &h[0].table[e], &h[1].table[e - 1],
                   &h[1].table[1], &h[1].table[e]);

    unsigned pos = bits;
    const unsigned first = bits % kWindow != 0 ? bits % kWindow : kWindow;
    pos -= first;
    SelectPair<W>(h, ExponentBits(exp[0], pos, first), ExponentBits(exp[1], pos, first));
    h[0].acc = h[0].pick;
    h[1].acc = h[1].pick;
    while (pos > 0) {
        pos -= kWindow;
        for (unsigned k = 0; k < kWindow; ++k)
            AmmPair<W>(h, &h[0].acc, &h[0].acc, &h[0].acc, &h[1].acc, &h[1].acc, &h[1].acc);
        SelectPair<W>(h, ExponentBits(exp[0], pos, kWindow), ExponentBits(exp[1], pos, kWindow));
        AmmPair<W>(h, &h[0].acc, &h[0].pick, &h[0].acc, &h[1].acc, &h[1].pick, &h[1].acc);
    }
    AmmPair<W>(h, &h[0].acc, &h[0].one, &h[0].acc, &h[1].acc, &h[1].one, &h[1].acc);
    for (int s = 0; s < 2; ++s) {
        ReduceOnce<W>(h[s].acc, h[s].n);
        FromDigits<W>(h[s].acc, out[s]);
    }
}

}  // namespace

void PowPair(unsigned words, const Word *const base[2], const Word *const exp[2], unsigned bits,
             const Word *const mod[2], Word *const out[2]) noexcept {
    if (words == 16)
        Pow<16>(base, exp, bits, mod, out);
    else
        Pow<32>(base, exp, bits, mod, out);
}

}  // namespace xq::bn::ifma

#endif  // XQ_BN_IFMA
