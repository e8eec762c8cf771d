// Modular exponentiation at four widths (8, 16, 32 and 64 words), one
// template on the word count, and the dispatcher that picks the width from
// the modulus.  Odd moduli (every RSA, DSA and Diffie-Hellman modulus) run
// on Montgomery products: a sliding window over the exponent's own length
// for public operands, a fixed window for secret exponents; even moduli use
// the binary method on plain products and long divisions.
#include "bignum/bignum.h"
#include "bignum/bignum_core.h"
#include "bignum/bignum_mont.h"
#include "frame/frame.h"

namespace xq {

using bn::Limb;
using bn::Word;

namespace {

template <unsigned W>
struct ExpState {
    Word m[W];
    Word base[W];
    Word acc[W];
    Word prod[2 * W];
    Word e[kBnWords];
    Word wide[kBnWords];
    bn::DivScratch<2 * W, W> scratch;
    bn::DivScratch<kBnWords, W> wideScratch;
};

// acc = acc * y mod m, through the double-width product and a long division.
template <unsigned W>
void MulModPlain(ExpState<W> &s, const Word *y) {
    bn::MulWords<W, W>(s.acc, y, s.prod);
    bn::DivRem<2 * W, W>(s.prod, s.m, nullptr, s.acc, s.scratch);
}

// Left-to-right binary method over the exponent, from just below its
// leading bit (which the starting value acc = base stands for).
template <unsigned W>
void PowPlain(ExpState<W> &s, int topWord, int topBit) {
    for (unsigned i = 0; i < W; ++i) s.acc[i] = s.base[i];
    for (int wi = topWord; wi >= 0; --wi) {
        for (int b = (wi == topWord ? topBit - 1 : 31); b >= 0; --b) {
            MulModPlain(s, s.acc);
            if ((s.e[wi] >> b) & 1u) MulModPlain(s, s.base);
        }
    }
}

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

constexpr unsigned kMaxWindow = 5;

template <unsigned W>
struct MontState {
    static constexpr unsigned L = W / bn::kWordsPerLimb;
    bn::Montgomery<L> mont;
    Limb table[1u << kMaxWindow][L];  // base^i R mod n
    Limb acc[L];
    Limb pick[L];
    Limb one[L];
    Word power[2 * W + 1];
    Word rr[W];
    bn::DivScratch<2 * W + 1, W> scratch;

    // pick = table[index], reading every entry so that the memory touched
    // does not depend on the exponent.
    void Select(unsigned index, unsigned size) {
        for (unsigned j = 0; j < L; ++j) pick[j] = 0;
        for (unsigned i = 0; i < size; ++i) {
            const Limb mask = static_cast<Limb>(0 - static_cast<Limb>(i == index));
            for (unsigned j = 0; j < L; ++j) pick[j] |= table[i][j] & mask;
        }
    }
};

// Fixed-window exponentiation with Montgomery products for an odd modulus:
// every window of the exponent costs the same squarings and one product.
template <unsigned W>
void PowMontgomery(ExpState<W> &s, unsigned bits, bn::MontKernel kernel) {
    Wiped<MontState<W>> held;
    MontState<W> &ms = *held;
    constexpr unsigned L = MontState<W>::L;
    bn::Montgomery<L> &mont = ms.mont;

    // R^2 mod n with R = 2^(32 W), by one long division.
    for (unsigned i = 0; i < 2 * W; ++i) ms.power[i] = 0;
    ms.power[2 * W] = 1;
    bn::DivRem<2 * W + 1, W>(ms.power, s.m, nullptr, ms.rr, ms.scratch);

    bn::WordsToLimbs<L>(s.m, mont.n);
    mont.Setup(mont.n, kernel);
    for (unsigned j = 0; j < L; ++j) ms.one[j] = 0;
    ms.one[0] = 1;

    const unsigned window = WindowBits(bits);
    const unsigned size = 1u << window;
    bn::WordsToLimbs<L>(ms.rr, ms.acc);
    mont.Mul(ms.acc, ms.one, ms.table[0]);  // R mod n
    bn::WordsToLimbs<L>(s.base, ms.pick);
    mont.Mul(ms.pick, ms.acc, ms.table[1]);  // base R mod n
    for (unsigned i = 2; i < size; ++i) mont.Mul(ms.table[i - 1], ms.table[1], ms.table[i]);

    unsigned pos = bits;
    const unsigned first = bits % window != 0 ? bits % window : window;
    pos -= first;
    ms.Select(ExponentBits(s.e, pos, first), size);
    for (unsigned j = 0; j < L; ++j) ms.acc[j] = ms.pick[j];
    while (pos > 0) {
        pos -= window;
        for (unsigned k = 0; k < window; ++k) mont.Sqr(ms.acc, ms.acc);
        ms.Select(ExponentBits(s.e, pos, window), size);
        mont.Mul(ms.acc, ms.pick, ms.acc);
    }
    mont.Mul(ms.acc, ms.one, ms.acc);  // out of the Montgomery domain
    bn::LimbsToWords<L>(ms.acc, s.acc);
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
    bn::WordsToLimbs<L>(m, ps.rr);
    mont.Setup(ps.rr, kernel);
    mont.RSquaredPublic(ps.rr);
    bn::WordsToLimbs<L>(base, ps.base);

    const unsigned window = SlidingWindowBits(e, bits);
    const unsigned entries = 1u << (window - 1);
    mont.Mul(ps.base, ps.rr, ps.table[0]);
    if (window > 1) {
        mont.Sqr(ps.table[0], ps.acc);
        for (unsigned i = 1; i < entries; ++i) mont.Mul(ps.table[i - 1], ps.acc, ps.table[i]);
    }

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

    Wipe(mont.t, sizeof mont.t);
    Wipe(mont.r, sizeof mont.r);
    if (mont.Kernel() == bn::MontKernel::kPortable) {
        Wipe(mont.m, sizeof mont.m);
        Wipe(mont.diff, sizeof mont.diff);
    }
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
        Wiped<ExpState<W>> held;
        ExpState<W> &s = *held;
        for (unsigned i = 0; i < W; ++i) s.m[i] = m[i];
        for (unsigned i = 0; i < kBnWords; ++i) {
            s.wide[i] = base->w[i];
            s.e[i] = exp->w[i];
        }
        bn::DivRem<kBnWords, W>(s.wide, s.m, nullptr, s.base, s.wideScratch);
        int topBit = 31;
        while (((s.e[topWord] >> topBit) & 1u) == 0) --topBit;
        PowPlain(s, topWord, topBit);
        for (unsigned i = 0; i < W; ++i) dst->w[i] = s.acc[i];
    } else {
        int topBit = 31;
        while (((exp->w[topWord] >> topBit) & 1u) == 0) --topBit;
        const unsigned bits = static_cast<unsigned>(32 * topWord + topBit + 1);
        if (BaseBelow<W>(base, m)) {
            PowPublic<W>(m, base->w, exp, bits, dst->w, kernel);
        } else {
            // A base at or above the modulus (including words above W) is
            // reduced first, so the power is always the true one.
            Wiped<BaseReduction<W>> held;
            for (unsigned i = 0; i < W; ++i) held->m[i] = m[i];
            for (unsigned i = 0; i < kBnWords; ++i) held->wide[i] = base->w[i];
            bn::DivRem<kBnWords, W>(held->wide, held->m, nullptr, held->base, held->scratch);
            PowPublic<W>(m, held->base, exp, bits, dst->w, kernel);
        }
    }
    return dst;
}

// Writes words 0..W-1 of dst only.  With secretBits nonzero and an odd
// modulus above 1, the exponent (below 2^secretBits) is not examined: the
// fixed window runs over secretBits bits whatever its value, and leading
// zero windows multiply by the table's entry for 1.  Otherwise the
// operands are public (ModExpPublic).
template <unsigned W>
BigNum *ModExpWidth(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst,
                    unsigned secretBits = 0, bn::MontKernel kernel = bn::MontKernel::kAuto) {
    const bool oddAboveOne = (mod->w[0] & 1u) != 0 && (bn::TopWord(mod->w, W) > 0 || mod->w[0] > 1);
    if (secretBits == 0 || !oddAboveOne) return ModExpPublic<W>(base, exp, mod, dst, kernel);
    Wiped<ExpState<W>> held;
    ExpState<W> &s = *held;
    for (unsigned i = 0; i < W; ++i) s.m[i] = mod->w[i];
    for (unsigned i = 0; i < kBnWords; ++i) {
        s.e[i] = exp->w[i];
        s.wide[i] = base->w[i];
    }
    bn::DivRem<kBnWords, W>(s.wide, s.m, nullptr, s.base, s.wideScratch);
    PowMontgomery(s, secretBits, kernel);
    for (unsigned i = 0; i < W; ++i) dst->w[i] = s.acc[i];
    return dst;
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

// Picks the smallest width that holds the modulus and clears the words
// above it.
BigNum *ModExpDispatch(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst,
                       unsigned secretBits, bn::MontKernel kernel = bn::MontKernel::kAuto) {
    const int t = bn::TopWord(mod->w, kBnWords);
    unsigned width;
    if (t < 8) {
        width = 8;
        ModExpWidth<8>(base, exp, mod, dst, secretBits, kernel);
    } else if (t < 16) {
        width = 16;
        ModExpWidth<16>(base, exp, mod, dst, secretBits, kernel);
    } else if (t < 32) {
        width = 32;
        ModExpWidth<32>(base, exp, mod, dst, secretBits, kernel);
    } else {
        width = 64;
        ModExpWidth<64>(base, exp, mod, dst, secretBits, kernel);
    }
    for (unsigned i = width; i < kBnWords; ++i) dst->w[i] = 0;
    return dst;
}

}  // namespace

namespace bn {

BigNum *ModExpKernel(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst,
                     MontKernel kernel, std::uint32_t secretBits) {
    return ModExpDispatch(base, exp, mod, dst, secretBits <= kBnBits ? secretBits : 0, kernel);
}

}  // namespace bn

BigNum *BnModExp(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst) {
    return ModExpDispatch(base, exp, mod, dst, 0);
}

BigNum *BnModExpSecret(const BigNum *base, const BigNum *exp, std::uint32_t expBits,
                       const BigNum *mod, BigNum *dst) {
    return ModExpDispatch(base, exp, mod, dst, expBits <= kBnBits ? expBits : 0);
}

BigNum *BnModExpTo(BigNum *x, const BigNum *exp, const BigNum *mod) {
    return BnModExp(x, exp, mod, x);
}

}  // namespace xq
