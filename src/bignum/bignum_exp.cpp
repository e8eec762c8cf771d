// Modular exponentiation at four widths (8, 16, 32 and 64 words), one
// template on the word count, and the dispatcher that picks the width from
// the modulus.  Odd moduli (every RSA, DSA and Diffie-Hellman modulus) run
// on Montgomery products, public operands by a sliding window over the
// exponent's own length; an even modulus is split into its odd part, on
// the same Montgomery path, and a power of two, on truncated products.
//
// Secret exponents and secret moduli (the RSA primes) take a separate
// path, the Montgomery arithmetic of bignum_secret.h defined below: bases
// brought in by Montgomery products, a fixed window over a public bit count,
// and for a secret modulus R^2 mod m without division.
#include <algorithm>

#include "bignum/bignum.h"
#include "bignum/bignum_core.h"
#include "bignum/bignum_mont.h"
#include "bignum/bignum_secret.h"
#include "frame/frame.h"

namespace xq {

using bn::DWord;
using bn::Limb;
using bn::Word;

namespace {

// Bits pos .. pos + count - 1 of the exponent as a number.
inline unsigned ExponentBits(const Word *e, unsigned pos, unsigned count) {
    unsigned v = 0;
    for (unsigned k = count; k-- > 0;) v = (v << 1) | ((e[(pos + k) / 32] >> ((pos + k) % 32)) & 1u);
    return v;
}

// Window width minimising squarings + multiplications + table entries for
// an exponent of `bits` bits.
inline unsigned WindowBits(unsigned bits) {
    if (bits <= 6) return 1;
    if (bits <= 24) return 2;
    if (bits <= 80) return 3;
    if (bits <= 240) return 4;
    return 5;
}

// ---- public operands

constexpr unsigned kMaxSlidingWindow = 6;

// Bit `pos` of the exponent.
inline unsigned ExponentBit(const BigNum *e, unsigned pos) { return (e->w[pos / 32] >> (pos % 32)) & 1u; }

// The sliding window ending at bit `pos` (which is set): at most `window`
// bits, ending at a set bit.  Returns its value (odd) and sets `length`.
inline unsigned SlidingWindow(const BigNum *e, unsigned pos, unsigned window, unsigned &length) {
    unsigned l = window < pos + 1 ? window : pos + 1;
    while (ExponentBit(e, pos + 1 - l) == 0) --l;
    unsigned v = 0;
    for (unsigned k = 0; k < l; ++k) v = (v << 1) | ExponentBit(e, pos - k);
    length = l;
    return v;
}

// Products a sliding window of `window` bits costs over the exponent: one
// per window, and for a window above 1 the table of odd powers (a square
// and 2^(w-1) - 1 products).
inline unsigned SlidingCost(const BigNum *e, unsigned bits, unsigned window) {
    unsigned products = window > 1 ? 1u << (window - 1) : 0;
    for (int pos = static_cast<int>(bits) - 1; pos >= 0;) {
        if (ExponentBit(e, static_cast<unsigned>(pos)) == 0) {
            --pos;
            continue;
        }
        unsigned length;
        SlidingWindow(e, static_cast<unsigned>(pos), window, length);
        pos -= static_cast<int>(length);
        ++products;
    }
    return products;
}

// The window with the fewest products: counted on the exponent itself when
// it is short (a public exponent such as 65537 takes the binary method),
// from the expected count of bits / (w + 1) windows when it is long.
inline unsigned SlidingWindowBits(const BigNum *e, unsigned bits) {
    if (bits <= 64) {
        unsigned best = 1, bestCost = SlidingCost(e, bits, 1);
        for (unsigned w = 2; w <= 4; ++w) {
            const unsigned cost = SlidingCost(e, bits, w);
            if (cost < bestCost) best = w, bestCost = cost;
        }
        return best;
    }
    if (bits <= 80) return 3;
    if (bits <= 240) return 4;
    if (bits <= 672) return 5;
    return kMaxSlidingWindow;
}

// Wipes what the Montgomery products of a public-modulus power leave that
// derives from its base: the product and result buffers (and on the
// portable kernel its multiples and difference); the modulus stays.
template <unsigned L>
void WipeProducts(bn::Montgomery<L> &mont) {
    Wipe(mont.t, sizeof mont.t);
    Wipe(mont.r, sizeof mont.r);
    if (mont.Kernel() == bn::MontKernel::kPortable) {
        Wipe(mont.m, sizeof mont.m);
        Wipe(mont.diff, sizeof mont.diff);
    }
}

// Sets mont up for the public modulus m (W words) and rr = R^2 mod m, the
// public way.
template <unsigned L>
void SetupPublic(bn::Montgomery<L> &mont, const Word *m, Limb *rr, bn::MontKernel kernel) {
    bn::WordsToLimbs<L>(m, rr);
    mont.Setup(rr, kernel);
    mont.RSquaredPublic(rr);
}

// table[j] = base^(2j+1) R mod m for j < entries (a power of two): the
// sliding window's odd powers, with square as working space.
template <unsigned L>
void OddPowers(bn::Montgomery<L> &mont, const Limb *base, const Limb *rr, unsigned entries,
               Limb (*table)[L], Limb *square) {
    mont.Mul(base, rr, table[0]);
    if (entries == 1) return;
    mont.Sqr(table[0], square);
    for (unsigned j = 1; j < entries; ++j) mont.Mul(table[j - 1], square, table[j]);
}

template <unsigned W>
struct PublicState {
    static constexpr unsigned L = W / bn::kWordsPerLimb;
    bn::Montgomery<L> mont;
    Limb rr[L];    // R^2 mod n
    Limb base[L];  // below n
    Limb acc[L];
    Limb table[1u << (kMaxSlidingWindow - 1)][L];  // base^(2i+1) R mod n
};

// out = base^e mod m for an odd m above 1, a base below m and e of `bits`
// bits (bits >= 1), by a sliding window of odd powers; out is written last,
// so it may be base or e.  When the last window is the base itself, the
// last product takes the plain base, so that it also leaves the Montgomery
// domain.  CT: not constant-time (the windows follow the exponent's bits,
// R^2 is computed the variable-time way); for public exponents and
// moduli.  The modulus and its R^2 are left as they are; everything
// derived from the base is wiped.
template <unsigned W>
void PowPublic(const Word *m, const Word *base, const BigNum *e, unsigned bits, Word *out,
               bn::MontKernel kernel) {
    constexpr unsigned L = PublicState<W>::L;
    PublicState<W> ps;
    bn::Montgomery<L> &mont = ps.mont;
    SetupPublic<L>(mont, m, ps.rr, kernel);
    bn::WordsToLimbs<L>(base, ps.base);

    const unsigned window = SlidingWindowBits(e, bits);
    const unsigned entries = 1u << (window - 1);
    OddPowers<L>(mont, ps.base, ps.rr, entries, ps.table, ps.acc);

    unsigned length;
    unsigned pos = bits - 1;
    unsigned v = SlidingWindow(e, pos, window, length);
    for (unsigned j = 0; j < L; ++j) ps.acc[j] = ps.table[v >> 1][j];
    bool plain = false;
    for (int next = static_cast<int>(pos) - static_cast<int>(length); next >= 0;) {
        pos = static_cast<unsigned>(next);
        if (ExponentBit(e, pos) == 0) {
            mont.Sqr(ps.acc, ps.acc);
            --next;
            continue;
        }
        v = SlidingWindow(e, pos, window, length);
        for (unsigned k = 0; k < length; ++k) mont.Sqr(ps.acc, ps.acc);
        next -= static_cast<int>(length);
        if (next < 0 && v == 1) {
            mont.Mul(ps.acc, ps.base, ps.acc);
            plain = true;
        } else {
            mont.Mul(ps.acc, ps.table[v >> 1], ps.acc);
        }
    }
    if (!plain) mont.Redc(ps.acc, ps.acc);
    bn::LimbsToWords<L>(ps.acc, out);

    WipeProducts(mont);
    Wipe(ps.base, sizeof ps.base);
    Wipe(ps.acc, sizeof ps.acc);
    Wipe(ps.table, entries * sizeof ps.table[0]);
}

// Whether the base is below the modulus of W words (the common case, in
// which it needs no reduction).
template <unsigned W>
bool BaseBelow(const BigNum *base, const Word *m) {
    for (unsigned i = W; i < kBnWords; ++i)
        if (base->w[i] != 0) return false;
    for (unsigned i = W; i-- > 0;)
        if (base->w[i] != m[i]) return base->w[i] < m[i];
    return false;
}

template <unsigned W>
struct BaseReduction {
    Word m[W];
    Word wide[kBnWords];
    Word base[W];
    bn::DivScratch<kBnWords, W> scratch;
};

// r.base = base mod m, for a base at or above the modulus (including words
// above W): the power taken of it is then always the true one.
template <unsigned W>
void ReduceBase(const BigNum *base, const Word *m, BaseReduction<W> &r) {
    for (unsigned i = 0; i < W; ++i) r.m[i] = m[i];
    for (unsigned i = 0; i < kBnWords; ++i) r.wide[i] = base->w[i];
    bn::DivRem<kBnWords, W>(r.wide, r.m, nullptr, r.base, r.scratch);
}

// The bit length of a nonzero exponent whose top nonzero word is topWord.
inline unsigned ExponentLength(const BigNum *e, int topWord) {
    int topBit = 31;
    while (((e->w[topWord] >> topBit) & 1u) == 0) --topBit;
    return static_cast<unsigned>(32 * topWord + topBit + 1);
}

template <unsigned W>
BigNum *ModExpPublic(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst,
                     bn::MontKernel kernel);

// ---- even moduli

// out = a b mod 2^(32 n): the low n words of the product.  out must not
// overlap a or b.
inline void MulLow(const Word *a, const Word *b, unsigned n, Word *out) {
    for (unsigned k = 0; k < n; ++k) out[k] = 0;
    for (unsigned i = 0; i < n; ++i) {
        const DWord ai = a[i];
        DWord carry = 0;
        for (unsigned j = 0; i + j < n; ++j) {
            const DWord p = ai * b[j] + out[i + j] + carry;
            out[i + j] = static_cast<Word>(p);
            carry = p >> 32;
        }
    }
}

// out = a - b mod 2^(32 n).  out may be a or b.
inline void SubLow(const Word *a, const Word *b, unsigned n, Word *out) {
    Word borrow = 0;
    for (unsigned i = 0; i < n; ++i) {
        const Word sub = b[i] + borrow;
        borrow = (sub < borrow || a[i] < sub) ? 1u : 0u;
        out[i] = a[i] - sub;
    }
}

// The power-of-two half keeps a smaller table than the odd path: a window
// of at most 4 bits costs a few per cent more products on the longest
// exponents and keeps this state (never a key's path) a few KiB.
constexpr unsigned kEvenWindowMax = 4;

template <unsigned W>
struct EvenState {
    BigNum odd;   // o, m = o 2^k
    BigNum low;   // base^e mod o
    Word acc[W];  // the power mod 2^k, then the lift
    Word square[W];
    Word prod[W];
    Word inv[W];  // o^-1 mod 2^k
    Word table[1u << (kEvenWindowMax - 1)][W];  // base^(2j+1) mod 2^k
};

// base^e mod m for an even m of W words (m >= 2, the words above zero) and
// a nonzero exponent of `bits` bits, by the Chinese remainder theorem over
// m = o 2^k with o odd:
// base^e mod o on the Montgomery path, base^e mod 2^k by a sliding window
// of products truncated to k bits, and the two joined by Garner's formula
// x = a + o ((b - a) o^-1 mod 2^k), which lies below o 2^k = m.  The inverse
// of o modulo 2^k comes from Newton's iteration x <- x (2 - o x), each step
// doubling the bits that are right.  Writes words 0..W-1 of out only, after
// every read of base and e.  Never inlined, so that its working state adds
// nothing to the frames of the odd path, which the secret-handling exports
// use.  CT: not constant-time; for public values.
template <unsigned W>
__attribute__((noinline)) void PowEven(const BigNum *base, const BigNum *e, unsigned bits,
                                       const BigNum *m, Word *out, bn::MontKernel kernel) {
    Wiped<EvenState<W>> held;
    EvenState<W> &s = *held;
    unsigned k = 0;
    while (BnTestBit(m, k) == 0) ++k;
    BnShiftRight(m, k, &s.odd);
    const bool oddIsOne = BnLessWord(&s.odd, 2) != 0;
    if (!oddIsOne) ModExpPublic<W>(base, e, &s.odd, &s.low, kernel);

    // base^e mod 2^k over n words, the top one masked to k bits.
    const unsigned n = (k + 31) / 32;
    const Word topMask = k % 32 == 0 ? ~Word{0} : (Word{1} << (k % 32)) - 1;
    const unsigned window = std::min(SlidingWindowBits(e, bits), kEvenWindowMax);
    const unsigned entries = 1u << (window - 1);
    for (unsigned i = 0; i < n; ++i) s.table[0][i] = base->w[i];
    s.table[0][n - 1] &= topMask;
    if (window > 1) {
        MulLow(s.table[0], s.table[0], n, s.square);
        for (unsigned j = 1; j < entries; ++j) MulLow(s.table[j - 1], s.square, n, s.table[j]);
    }
    unsigned length;
    int pos = static_cast<int>(bits) - 1;
    unsigned v = SlidingWindow(e, static_cast<unsigned>(pos), window, length);
    for (unsigned i = 0; i < n; ++i) s.acc[i] = s.table[v >> 1][i];
    for (pos -= static_cast<int>(length); pos >= 0;) {
        unsigned steps = 1;
        v = 0;
        if (ExponentBit(e, static_cast<unsigned>(pos)) != 0) {
            v = SlidingWindow(e, static_cast<unsigned>(pos), window, length);
            steps = length;
        }
        for (unsigned t = 0; t < steps; ++t) {
            MulLow(s.acc, s.acc, n, s.prod);
            for (unsigned i = 0; i < n; ++i) s.acc[i] = s.prod[i];
        }
        if (v != 0) {
            MulLow(s.acc, s.table[v >> 1], n, s.prod);
            for (unsigned i = 0; i < n; ++i) s.acc[i] = s.prod[i];
        }
        pos -= static_cast<int>(steps);
    }
    s.acc[n - 1] &= topMask;

    if (!oddIsOne) {
        // o^-1 mod 2^(32 n): o x = 1 mod 2^3 for x = o, and each step
        // doubles that.
        for (unsigned i = 0; i < n; ++i) s.inv[i] = s.odd.w[i];
        for (unsigned good = 3; good < 32 * n; good *= 2) {
            MulLow(s.odd.w, s.inv, n, s.prod);  // o x
            for (unsigned i = 0; i < n; ++i) s.square[i] = i == 0 ? 2u : 0u;
            SubLow(s.square, s.prod, n, s.square);  // 2 - o x
            MulLow(s.inv, s.square, n, s.prod);
            for (unsigned i = 0; i < n; ++i) s.inv[i] = s.prod[i];
        }
        // h = (b - a) o^-1 mod 2^k, then x = a + o h.
        SubLow(s.acc, s.low.w, n, s.square);
        MulLow(s.square, s.inv, n, s.prod);
        s.prod[n - 1] &= topMask;
        for (unsigned i = n; i < W; ++i) s.prod[i] = 0;
        MulLow(s.odd.w, s.prod, W, s.acc);  // o h < m: W words hold it
        DWord carry = 0;
        for (unsigned i = 0; i < W; ++i) {
            const DWord sum = DWord{s.acc[i]} + s.low.w[i] + carry;
            s.acc[i] = static_cast<Word>(sum);
            carry = sum >> 32;
        }
    } else {
        for (unsigned i = n; i < W; ++i) s.acc[i] = 0;
    }
    for (unsigned i = 0; i < W; ++i) out[i] = s.acc[i];
}

// The public form of the width-W exponentiation: writes words 0..W-1 of
// dst only, after every read of base and exp (dst may be either).  What is
// wiped is what derives from the base.
template <unsigned W>
BigNum *ModExpPublic(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst,
                     bn::MontKernel kernel) {
    Word m[W];
    for (unsigned i = 0; i < W; ++i) m[i] = mod->w[i];
    const int topModWord = bn::TopWord(m, W);
    const int topWord = bn::TopWord(exp->w, kBnWords);
    if (topModWord < 0 || (topWord >= 0 && topModWord == 0 && m[0] == 1)) {
        // Zero modulus: no residue class to compute in; the result is 0.
        // Modulo 1 every power but x^0 is 0.
        for (unsigned i = 0; i < W; ++i) dst->w[i] = 0;
    } else if (topWord < 0) {
        // x^0 = 1 for every modulus, 1 included.
        for (unsigned i = 0; i < W; ++i) dst->w[i] = 0;
        dst->w[0] = 1;
    } else if ((m[0] & 1u) == 0) {
        PowEven<W>(base, exp, ExponentLength(exp, topWord), mod, dst->w, kernel);
    } else if (BaseBelow<W>(base, m)) {
        PowPublic<W>(m, base->w, exp, ExponentLength(exp, topWord), dst->w, kernel);
    } else {
        Wiped<BaseReduction<W>> held;
        ReduceBase<W>(base, m, *held);
        PowPublic<W>(m, held->base, exp, ExponentLength(exp, topWord), dst->w, kernel);
    }
    return dst;
}

// Writes words 0..W-1 of dst only.
// CT: not constant-time; for public exponents and moduli (see
// BnModExpSecret for secret ones).
template <unsigned W>
BigNum *ModExpWidth(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst,
                    bn::MontKernel kernel = bn::MontKernel::kAuto) {
    return ModExpPublic<W>(base, exp, mod, dst, kernel);
}

}  // namespace

BigNum *BnModExp256(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst) {
    return ModExpWidth<8>(base, exp, mod, dst);
}

BigNum *BnModExp512(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst) {
    return ModExpWidth<16>(base, exp, mod, dst);
}

BigNum *BnModExp1024(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst) {
    return ModExpWidth<32>(base, exp, mod, dst);
}

BigNum *BnModExp2048(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst) {
    return ModExpWidth<64>(base, exp, mod, dst);
}

namespace {

// The width class of a public modulus: the smallest of 8, 16, 32 and 64
// words that holds it.
inline unsigned PublicWidthOf(const BigNum *mod) {
    const int t = bn::TopWord(mod->w, kBnWords);
    return t < 8 ? 8 : t < 16 ? 16 : t < 32 ? 32 : 64;
}

// Picks the smallest width that holds the modulus and clears the words
// above it.
BigNum *ModExpDispatch(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst,
                       bn::MontKernel kernel) {
    const unsigned width = PublicWidthOf(mod);
    bn::WithWidth(width, [&]<unsigned W>() { ModExpWidth<W>(base, exp, mod, dst, kernel); });
    for (unsigned i = width; i < kBnWords; ++i) dst->w[i] = 0;
    return dst;
}

}  // namespace

BigNum *BnModExp(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst) {
    return ModExpDispatch(base, exp, mod, dst, bn::MontKernel::kAuto);
}

BigNum *BnModExpTo(BigNum *x, const BigNum *exp, const BigNum *mod) {
    return BnModExp(x, exp, mod, x);
}

// ---------------------------------------------------------------- two public powers

namespace {

// Two tables: windows of at most 5 bits (what exponents up to 672 bits,
// DSA's among them, take anyway) keep them at 16 entries each.
constexpr unsigned kDualWindowMax = 5;

// a^ea b^eb mod m on one chain of squarings (Shamir's trick) with a sliding
// window of odd powers for each exponent, the two interleaved: a window of
// either exponent is multiplied in where its lowest bit falls (B. Moller,
// "Algorithms for multi-exponentiation", SAC 2001, section 3.2).  For an
// exponent of k bits this costs k squarings and about k/(w+1) products per
// exponent, against 2k squarings for two separate powers.
template <unsigned W>
struct DualState {
    static constexpr unsigned L = W / bn::kWordsPerLimb;
    bn::Montgomery<L> mont;
    Limb rr[L];  // R^2 mod m
    Limb base[L];
    Limb acc[L];
    Limb table[2][1u << (kDualWindowMax - 1)][L];  // base_i^(2j+1) R mod m
    // Where a window of exponent i has its lowest bit: 1 + the index of its
    // odd power in table[i], 0 where no window ends.
    std::uint8_t ends[2][kBnBits];
};

// out = a^ea b^eb mod m for an odd m above 1, bases below m, and nonzero
// exponents of abits and bbits bits.  CT: not constant-time; for public
// values (a DSA verification's).  What derives from the bases is wiped.
template <unsigned W>
void PowDualPublic(const Word *m, const Word *a, const BigNum *ea, unsigned abits, const Word *b,
                   const BigNum *eb, unsigned bbits, Word *out, bn::MontKernel kernel) {
    constexpr unsigned L = DualState<W>::L;
    DualState<W> ds;
    bn::Montgomery<L> &mont = ds.mont;
    SetupPublic<L>(mont, m, ds.rr, kernel);

    const Word *bases[2] = {a, b};
    const BigNum *exps[2] = {ea, eb};
    const unsigned lengths[2] = {abits, bbits};
    unsigned entries[2];
    for (unsigned i = 0; i < 2; ++i) {
        const unsigned window = std::min(SlidingWindowBits(exps[i], lengths[i]), kDualWindowMax);
        entries[i] = 1u << (window - 1);
        bn::WordsToLimbs<L>(bases[i], ds.base);
        OddPowers<L>(mont, ds.base, ds.rr, entries[i], ds.table[i], ds.acc);
        std::uint8_t *ends = ds.ends[i];
        for (unsigned pos = 0; pos < lengths[i]; ++pos) ends[pos] = 0;
        for (int pos = static_cast<int>(lengths[i]) - 1; pos >= 0;) {
            if (ExponentBit(exps[i], static_cast<unsigned>(pos)) == 0) {
                --pos;
                continue;
            }
            unsigned length;
            const unsigned v = SlidingWindow(exps[i], static_cast<unsigned>(pos), window, length);
            pos -= static_cast<int>(length);
            ends[pos + 1] = static_cast<std::uint8_t>(1 + (v >> 1));
        }
    }

    // Until the first window ends, acc stands for 1: no squaring, and that
    // window's entry is loaded rather than multiplied in.
    bool started = false;
    for (unsigned pos = abits > bbits ? abits : bbits; pos-- > 0;) {
        if (started) mont.Sqr(ds.acc, ds.acc);
        for (unsigned i = 0; i < 2; ++i) {
            if (pos >= lengths[i] || ds.ends[i][pos] == 0) continue;
            const Limb *entry = ds.table[i][ds.ends[i][pos] - 1];
            if (started) {
                mont.Mul(ds.acc, entry, ds.acc);
            } else {
                for (unsigned j = 0; j < L; ++j) ds.acc[j] = entry[j];
                started = true;
            }
        }
    }
    mont.Redc(ds.acc, ds.acc);
    bn::LimbsToWords<L>(ds.acc, out);

    WipeProducts(mont);
    Wipe(ds.base, sizeof ds.base);
    Wipe(ds.acc, sizeof ds.acc);
    for (unsigned i = 0; i < 2; ++i) Wipe(ds.table[i], entries[i] * sizeof ds.table[i][0]);
}

// The width-W form for an odd modulus above 1 and nonzero exponents: the
// bases are reduced first when at or above the modulus.  Writes words
// 0..W-1 of dst only, after every read of the operands.
template <unsigned W>
void ModExpDualWidth(const BigNum *a, const BigNum *ea, const BigNum *b, const BigNum *eb,
                     const BigNum *mod, BigNum *dst) {
    Word m[W];
    for (unsigned i = 0; i < W; ++i) m[i] = mod->w[i];
    Wiped<BaseReduction<W>> ra, rb;
    const Word *aw = a->w, *bw = b->w;
    if (!BaseBelow<W>(a, m)) {
        ReduceBase<W>(a, m, *ra);
        aw = ra->base;
    }
    if (!BaseBelow<W>(b, m)) {
        ReduceBase<W>(b, m, *rb);
        bw = rb->base;
    }
    PowDualPublic<W>(m, aw, ea, ExponentLength(ea, bn::TopWord(ea->w, kBnWords)), bw, eb,
                     ExponentLength(eb, bn::TopWord(eb->w, kBnWords)), dst->w,
                     bn::MontKernel::kAuto);
}

}  // namespace

BigNum *BnModExp2(const BigNum *a, const BigNum *ea, const BigNum *b, const BigNum *eb,
                  const BigNum *mod, BigNum *dst) {
    if ((mod->w[0] & 1u) == 0 || BnLessWord(mod, 2) || BnIsZero(ea) || BnIsZero(eb)) {
        // Even moduli, 0 and 1, and a zero exponent: the two powers apart,
        // with the conventions of BnModExp and BnMulMod.
        BigNum pa, pb;
        BnModExp(a, ea, mod, &pa);
        BnModExp(b, eb, mod, &pb);
        return BnMulMod(&pa, &pb, mod, dst);
    }
    const unsigned width = PublicWidthOf(mod);
    bn::WithWidth(width, [&]<unsigned W>() { ModExpDualWidth<W>(a, ea, b, eb, mod, dst); });
    for (unsigned i = width; i < kBnWords; ++i) dst->w[i] = 0;
    return dst;
}

// ---------------------------------------------------------------- secret operands

namespace bn {

namespace {

// out = a + b over L limbs, returning the carry out.
template <unsigned L>
Limb AddLimbs(const Limb *a, const Limb *b, Limb *out) noexcept {
    Limb carry = 0;
    for (unsigned j = 0; j < L; ++j) {
        const Limb s = a[j] + carry;
        const Limb c1 = static_cast<Limb>(s < carry);
        const Limb t = s + b[j];
        out[j] = t;
        carry = c1 | static_cast<Limb>(t < s);
    }
    return carry;
}

constexpr unsigned Log2(unsigned x) { return x <= 1 ? 0 : 1 + Log2(x / 2); }

}  // namespace

template <unsigned W>
void SecretModulus<W>::AddMod(const Limb *a, const Limb *b, Limb *out) noexcept {
    const Limb carry = AddLimbs<L>(a, b, sum);
    const Limb borrow = SubLimbs<L>(sum, mont.n, diff);
    // a + b < 2m: subtract m once when the sum reached R or is not below m.
    SelectLimbs<L>(static_cast<Limb>(0 - (carry | (borrow ^ 1))), diff, sum, out);
}

template <unsigned W>
void SecretModulus<W>::SubMod(const Limb *a, const Limb *b, Limb *out) noexcept {
    const Limb borrow = SubLimbs<L>(a, b, diff);
    for (unsigned j = 0; j < L; ++j) chunk[j] = mont.n[j] & static_cast<Limb>(0 - borrow);
    AddLimbs<L>(diff, chunk, out);
}

template <unsigned W>
void SecretModulus<W>::Init(const Word *m) noexcept {
    WordsToLimbs<L>(m, mont.n);
    mont.n0 = MontgomeryFactor(mont.n[0]);
    for (unsigned j = 0; j < L; ++j) {
        one[j] = 0;
        oneR[j] = 0;
    }
    one[0] = 1;
    // R mod m by doubling a start below m: 2^(16 W) (limb L/2), which the
    // width class puts below m, or 1 in the smallest class.  Each doubling
    // (the kernel's) subtracts m from 2x and keeps one of the two by mask.
    const unsigned doublings = W > 8 ? 16 * W : 32 * W;
    oneR[W > 8 ? L / 2 : 0] = 1;
    for (unsigned i = 0; i < doublings; ++i) mont.Double(oneR);
    // 2R mod m is 2 in the Montgomery domain; squaring it k times gives
    // 2^(2^k), which for 2^k = 32 W is R, in the domain R^2 mod m.
    AddMod(oneR, oneR, rr);
    for (unsigned k = 0; k < Log2(32 * W); ++k) mont.Sqr(rr, rr);
}

template <unsigned W>
void SecretModulus<W>::InitPublic(const Word *m, MontKernel kernel) noexcept {
    WordsToLimbs<L>(m, mont.n);
    mont.Setup(mont.n, kernel);
    mont.RSquaredPublic(rr);
    for (unsigned j = 0; j < L; ++j) one[j] = 0;
    one[0] = 1;
    mont.Mul(rr, one, oneR);  // R^2 / R
}

template <unsigned W>
void SecretModulus<W>::ToMont(const Word *v, unsigned words, Limb *out) noexcept {
    const unsigned chunks = (words + W - 1) / W;
    for (unsigned c = chunks; c-- > 0;) {
        for (unsigned j = 0; j < L; ++j) {
            Limb x = 0;
            for (unsigned k = 0; k < kWordsPerLimb; ++k) {
                const unsigned i = c * W + j * kWordsPerLimb + k;
                if (i < words) x |= static_cast<Limb>(v[i]) << (32 * k);
            }
            chunk[j] = x;
        }
        mont.Mul(chunk, rr, chunk);  // chunk R mod m
        if (c + 1 == chunks) {
            for (unsigned j = 0; j < L; ++j) out[j] = chunk[j];
        } else {
            mont.Mul(out, rr, out);  // the chunks above, times R
            AddMod(out, chunk, out);
        }
    }
}

template <unsigned W>
void SecretModulus<W>::FromMont(const Limb *a, Limb *out) noexcept {
    mont.Mul(a, one, out);
}

namespace {

// The working state of one exponentiation, a local object of Pow: keeping
// the products' operands in one object of the function's own frame lets
// the compiler see that none of them overlap.
template <unsigned L>
struct PowState {
    Montgomery<L> mont;
    Limb table[1u << kSecretWindowMax][L];  // base^i R mod m
    Limb pick[L];
    Limb acc[L];

    // pick = table[index], reading every entry so that the memory touched
    // does not depend on the exponent (bignum_select.cpp).
    void Select(unsigned index, unsigned size) noexcept { SelectEntry<L>(table, size, index, pick); }
};

}  // namespace

template <unsigned W>
void SecretModulus<W>::Pow(const Word *e, unsigned bits) noexcept {
    Wiped<PowState<L>> held;
    PowState<L> &ps = *held;
    Montgomery<L> &pm = ps.mont;
    for (unsigned j = 0; j < L; ++j) pm.n[j] = mont.n[j];
    pm.n0 = mont.n0;
    pm.kernel = mont.kernel;
    const unsigned window = WindowBits(bits);
    const unsigned size = 1u << window;
    for (unsigned j = 0; j < L; ++j) {
        ps.table[0][j] = oneR[j];
        ps.table[1][j] = acc[j];
    }
    for (unsigned i = 2; i < size; ++i) pm.Mul(ps.table[i - 1], ps.table[1], ps.table[i]);

    unsigned pos = bits;
    const unsigned first = bits % window != 0 ? bits % window : window;
    pos -= first;
    ps.Select(ExponentBits(e, pos, first), size);
    for (unsigned j = 0; j < L; ++j) ps.acc[j] = ps.pick[j];
    while (pos > 0) {
        pos -= window;
        for (unsigned k = 0; k < window; ++k) pm.Sqr(ps.acc, ps.acc);
        ps.Select(ExponentBits(e, pos, window), size);
        pm.Mul(ps.acc, ps.pick, ps.acc);
    }
    for (unsigned j = 0; j < L; ++j) acc[j] = ps.acc[j];
}

template struct SecretModulus<8>;
template struct SecretModulus<16>;
template struct SecretModulus<32>;
template struct SecretModulus<64>;

}  // namespace bn

namespace {

template <unsigned W>
struct SecretExpState {
    bn::SecretModulus<W> sm;
    Word out[W];
};

}  // namespace

namespace {

BigNum *ModExpSecret(const BigNum *base, const BigNum *exp, std::uint32_t expBits,
                     const BigNum *mod, BigNum *dst, bn::MontKernel kernel) {
    // CT: the modulus is public (n of layout 514, p of DSA and
    // Diffie-Hellman), so it may choose the path and set R^2 mod m the
    // variable-time way.  Even moduli, 0 and 1 (never a key's or a group's),
    // and an expBits outside 1..2048, take the plain variable-time
    // operation.
    if ((mod->w[0] & 1u) == 0 || BnLessWord(mod, 2) || expBits == 0 || expBits > kBnBits)
        return ModExpDispatch(base, exp, mod, dst, kernel);
    const std::uint32_t width = bn::WidthClassOf(mod);
    bn::WithWidth(width, [&]<unsigned W>() {
        Wiped<SecretExpState<W>> held;
        SecretExpState<W> &s = *held;
        s.sm.InitPublic(mod->w, kernel);
        s.sm.ToMont(base->w, kBnWords, s.sm.acc);
        s.sm.Pow(exp->w, expBits);
        s.sm.FromMont(s.sm.acc, s.sm.acc);
        bn::LimbsToWords<W / bn::kWordsPerLimb>(s.sm.acc, s.out);
        BnZero(dst);
        for (unsigned i = 0; i < W; ++i) dst->w[i] = s.out[i];
    });
    return dst;
}

}  // namespace

BigNum *BnModExpSecret(const BigNum *base, const BigNum *exp, std::uint32_t expBits,
                       const BigNum *mod, BigNum *dst) {
    return ModExpSecret(base, exp, expBits, mod, dst, bn::MontKernel::kAuto);
}

namespace bn {

BigNum *ModExpKernel(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst,
                     MontKernel kernel, std::uint32_t secretBits) {
    if (secretBits == 0) return ModExpDispatch(base, exp, mod, dst, kernel);
    return ModExpSecret(base, exp, secretBits, mod, dst, kernel);
}

}  // namespace bn

}  // namespace xq
