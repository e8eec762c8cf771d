// Modular reduction, product, sum and inverse for secret operands (DSA's x,
// k and k^-1, the RSA private exponents), and the masked facts about secret
// numbers that the constant-time paths need.  Unless said otherwise the
// modulus is public: its word length sets the work, and it is the only value
// branched on.  The secret operands are only ever combined with masks, so
// neither branches nor memory addresses depend on them.  The results equal
// BnMod, BnMulMod and BnModInverse exactly.
#include "bignum/bignum_secret.h"

#include "bignum/bignum.h"
#include "bignum/bignum_core.h"
#include "bignum/bignum_mont.h"
#include "frame/declassify.h"
#include "frame/frame.h"

namespace xq {

using bn::DWord;
using bn::Limb;
using bn::Word;

// ---------------------------------------------------------------- masked facts

namespace bn {

std::uint32_t WidthClassOf(const BigNum *x) noexcept {
    Word above8 = 0, above16 = 0, above32 = 0;
    for (unsigned i = 8; i < 16; ++i) above8 |= x->w[i];
    for (unsigned i = 16; i < 32; ++i) above16 |= x->w[i];
    for (unsigned i = 32; i < kBnWords; ++i) above32 |= x->w[i];
    above16 |= above32;
    above8 |= above16;
    return 8 + (8 & NonZeroMask(above8)) + (16 & NonZeroMask(above16)) +
           (32 & NonZeroMask(above32));
}

std::uint32_t OddAboveOne(const BigNum *x) noexcept {
    Word high = x->w[0] & ~1u;
    for (unsigned i = 1; i < kBnWords; ++i) high |= x->w[i];
    return x->w[0] & 1u & NonZeroMask(high);
}

std::uint32_t FitsWords(const BigNum *x, unsigned words) noexcept {
    Word above = 0;
    for (unsigned i = words; i < kBnWords; ++i) above |= x->w[i];
    return 1u + NonZeroMask(above);
}

namespace {

// Dividends of up to 2 * 64 words (BnMulModSecret's products), shifted by
// less than a 64-word modulus.
constexpr unsigned kDividendWords = 3 * kBnWords;

struct DivideState {
    Word u[kDividendWords];  // the dividend, then shifted
    Word m[kBnWords];        // the modulus, then shifted
    Word r[kBnWords + 2];    // the running remainder, two words above m
};

// Leading zero bits of x[0..n-1] (nonzero).  CT: masks only.
Word LeadingZeros(const Word *x, unsigned n) noexcept {
    Word top = 0, index = 0;
    for (Word i = 0; i < n; ++i) {
        const Word nonZero = NonZeroMask(x[i]);
        top = (x[i] & nonZero) | (top & ~nonZero);
        index = (i & nonZero) | (index & ~nonZero);
    }
    Word bit = 0;
    for (unsigned shift = 16; shift > 0; shift /= 2) {
        const Word above = NonZeroMask(top >> shift);
        bit += shift & above;
        top = ((top >> shift) & above) | (top & ~above);
    }
    return 32 * (n - 1 - index) + 31 - bit;
}

// x[0..n-1] shifted left (toward the top) by `shift` bits, below 32 n, the
// bits shifted out dropped.  CT: conditional moves by 1, 2, 4, ... bits and
// then words, each a fixed shift kept or not by a mask (no shift count
// depends on `shift`).
void ShiftLeftSecret(Word *x, unsigned n, Word shift) noexcept {
    for (unsigned k = 1, b = 0; k < 32; k *= 2, ++b) {
        const Word take = 0u - ((shift >> b) & 1u);
        for (unsigned i = n; i-- > 0;) {
            const Word moved = (x[i] << k) | (i > 0 ? x[i - 1] >> (32 - k) : 0);
            x[i] = (moved & take) | (x[i] & ~take);
        }
    }
    for (unsigned k = 1, b = 5; k < n; k *= 2, ++b) {
        const Word take = 0u - ((shift >> b) & 1u);
        for (unsigned i = n; i-- > 0;) {
            const Word moved = i >= k ? x[i - k] : 0;
            x[i] = (moved & take) | (x[i] & ~take);
        }
    }
}

// The same toward the bottom.
void ShiftRightSecret(Word *x, unsigned n, Word shift) noexcept {
    for (unsigned k = 1, b = 0; k < 32; k *= 2, ++b) {
        const Word take = 0u - ((shift >> b) & 1u);
        for (unsigned i = 0; i < n; ++i) {
            const Word moved = (x[i] >> k) | (i + 1 < n ? x[i + 1] << (32 - k) : 0);
            x[i] = (moved & take) | (x[i] & ~take);
        }
    }
    for (unsigned k = 1, b = 5; k < n; k *= 2, ++b) {
        const Word take = 0u - ((shift >> b) & 1u);
        for (unsigned i = 0; i < n; ++i) {
            const Word moved = i + k < n ? x[i + k] : 0;
            x[i] = (moved & take) | (x[i] & ~take);
        }
    }
}

// floor((hi 2^32 + lo) / d) for hi <= d, capped at 2^32 - 1 (the estimate
// of Knuth's Algorithm D, TAOCP vol. 2, 4.3.1, step D3, with a normalised
// d).  CT: restoring division one bit at a time, no division instruction
// (whose time depends on its operands on many processors).
Word EstimateDigit(Word hi, Word lo, Word d) noexcept {
    const Word equal = NonZeroMask(hi ^ d) + 1;  // 1 when hi = d: the cap
    DWord rem = hi & (equal - 1);
    Word q = 0;
    for (int i = 31; i >= 0; --i) {
        rem = (rem << 1) | ((lo >> i) & 1u);
        const DWord fits = ((rem - d) >> 63) ^ 1u;  // rem < 2d: one subtraction
        rem -= d & (0 - fits);
        q |= static_cast<Word>(fits) << i;
    }
    return q | (0u - equal);
}

}  // namespace

void ReduceSecret(const Word *u, unsigned bits, const Word *m, unsigned words,
                  Word *out) noexcept {
    Wiped<DivideState> s;
    const unsigned n = words;
    const unsigned uWords = (bits + 31) / 32;
    for (unsigned i = 0; i < uWords; ++i) s->u[i] = u[i];
    if (bits % 32 != 0) s->u[uWords - 1] &= (1u << (bits % 32)) - 1;
    for (unsigned i = 0; i < n; ++i) s->m[i] = m[i];

    // Normalise: m's top bit at the top of its n words, u shifted alike
    // (into n more words); then (u 2^s) mod (m 2^s) = (u mod m) 2^s.
    const Word shift = LeadingZeros(s->m, n);
    ShiftLeftSecret(s->m, n, shift);
    ShiftLeftSecret(s->u, uWords + n, shift);

    // Algorithm D one dividend word at a time, r < m throughout: the digit
    // estimate is at most two too large (m normalised), and each of two
    // masked add-backs undoes one.
    const Word top = s->m[n - 1];
    for (unsigned i = uWords + n; i-- > 0;) {
        for (unsigned j = n + 1; j-- > 1;) s->r[j] = s->r[j - 1];
        s->r[0] = s->u[i];
        s->r[n + 1] = 0;
        const DWord q = EstimateDigit(s->r[n], s->r[n - 1], top);
        DWord carry = 0;
        Word borrow = 0;
        for (unsigned j = 0; j <= n + 1; ++j) {
            const DWord p = (j < n ? q * s->m[j] : 0) + carry;
            carry = p >> 32;
            const DWord d = DWord{s->r[j]} - static_cast<Word>(p) - borrow;
            s->r[j] = static_cast<Word>(d);
            borrow = static_cast<Word>(d >> 63);
        }
        for (int fix = 0; fix < 2; ++fix) {
            const Word negative = 0u - (s->r[n + 1] >> 31);
            DWord c = 0;
            for (unsigned j = 0; j <= n + 1; ++j) {
                const DWord t = DWord{s->r[j]} + (j < n ? s->m[j] & negative : 0) + c;
                s->r[j] = static_cast<Word>(t);
                c = t >> 32;
            }
        }
    }
    ShiftRightSecret(s->r, n, shift);
    for (unsigned i = 0; i < n; ++i) out[i] = s->r[i];
}

}  // namespace bn

namespace {

// Work arrays one word wider than the modulus may be.
constexpr unsigned kWide = kBnWords + 1;

struct SumState {
    Word r[kWide];
    Word t[kWide];
    Word m[kWide];  // the modulus with a zero word above it
};

// Words of a nonzero modulus (public).
unsigned ModulusWords(const BigNum *m) { return static_cast<unsigned>(bn::TopWord(m->w, kBnWords) + 1); }

// x = x - y over n words when no borrow results, else x unchanged; returns
// the borrow (1 when x < y).  CT: the choice is a mask.
Word CondSub(Word *x, const Word *y, Word *scratch, unsigned n) {
    Word borrow = 0;
    for (unsigned j = 0; j < n; ++j) {
        const DWord d = DWord{x[j]} - y[j] - borrow;
        scratch[j] = static_cast<Word>(d);
        borrow = static_cast<Word>(d >> 63);
    }
    const Word keep = borrow - 1;  // all ones when x >= y
    for (unsigned j = 0; j < n; ++j) x[j] = (scratch[j] & keep) | (x[j] & ~keep);
    return borrow;
}

// dst = u mod m for the `bits` low bits of u; m public and nonzero.
void ReduceBits(const Word *u, unsigned bits, const BigNum *m, BigNum *dst) {
    const unsigned n = ModulusWords(m);
    Word out[kBnWords];
    bn::ReduceSecret(u, bits, m->w, n, out);
    BnZero(dst);
    for (unsigned j = 0; j < n; ++j) dst->w[j] = out[j];
    Wipe(out, sizeof out);
}

struct ProductState {
    Word u[2 * kBnWords];
};

struct InverseState {
    Word a[kBnWords];
    Word b[kBnWords];
    Word u[kBnWords];
    Word v[kBnWords];
    Word m[kBnWords];
    Word half[kBnWords];  // (m + 1) / 2
    Word t[kBnWords];
};

// x = x + y over n words when c is 1 (mask), returning the carry out.
Word CondAdd(Word c, Word *x, const Word *y, unsigned n) {
    const Word mask = 0 - c;
    Word carry = 0;
    for (unsigned j = 0; j < n; ++j) {
        const DWord s = DWord{x[j]} + (y[j] & mask) + carry;
        x[j] = static_cast<Word>(s);
        carry = static_cast<Word>(s >> 32);
    }
    return carry;
}

// x = x - y over n words when c is 1, returning the borrow out.
Word CondSubMasked(Word c, Word *x, const Word *y, unsigned n) {
    const Word mask = 0 - c;
    Word borrow = 0;
    for (unsigned j = 0; j < n; ++j) {
        const DWord d = DWord{x[j]} - (y[j] & mask) - borrow;
        x[j] = static_cast<Word>(d);
        borrow = static_cast<Word>(d >> 63);
    }
    return borrow;
}

void CondSwap(Word c, Word *x, Word *y, unsigned n) {
    const Word mask = 0 - c;
    for (unsigned j = 0; j < n; ++j) {
        const Word d = (x[j] ^ y[j]) & mask;
        x[j] ^= d;
        y[j] ^= d;
    }
}

// x = -x mod 2^(32 n) when c is 1.
void CondNegate(Word c, Word *x, unsigned n) {
    const Word mask = 0 - c;
    Word carry = c;
    for (unsigned j = 0; j < n; ++j) {
        const DWord s = DWord{x[j] ^ mask} + carry;
        x[j] = static_cast<Word>(s);
        carry = static_cast<Word>(s >> 32);
    }
}

Word ShiftRightOne(Word *x, unsigned n) {
    const Word out = x[0] & 1u;
    for (unsigned j = 0; j + 1 < n; ++j) x[j] = (x[j] >> 1) | (x[j + 1] << 31);
    x[n - 1] >>= 1;
    return out;
}

}  // namespace

BigNum *BnModSecret(const BigNum *x, std::uint32_t xBits, const BigNum *m, BigNum *dst) {
    if (BnIsZero(m)) return BnCopy(dst, x);
    Wiped<BigNum> in;
    BnCopy(in.get(), x);
    ReduceBits(in->w, xBits < kBnBits ? xBits : kBnBits, m, dst);
    return dst;
}

BigNum *BnMulModSecret(const BigNum *a, const BigNum *b, const BigNum *m, BigNum *dst) {
    if (BnIsZero(m)) return BnMulMod(a, b, m, dst);
    const unsigned n = ModulusWords(m);
    Wiped<ProductState> s;
    for (unsigned i = 0; i < n; ++i) {
        const DWord ai = a->w[i];
        DWord carry = 0;
        for (unsigned j = 0; j < n; ++j) {
            const DWord p = ai * b->w[j] + s->u[i + j] + carry;
            s->u[i + j] = static_cast<Word>(p);
            carry = p >> 32;
        }
        s->u[i + n] = static_cast<Word>(carry);
    }
    ReduceBits(s->u, 64 * n, m, dst);
    return dst;
}

BigNum *BnAddModSecret(const BigNum *a, const BigNum *b, const BigNum *m, BigNum *dst) {
    if (BnIsZero(m)) return BnAddMod(a, b, m, dst);
    const unsigned n = ModulusWords(m) + 1;
    Wiped<SumState> s;
    for (unsigned j = 0; j + 1 < n; ++j) {
        s->r[j] = a->w[j];
        s->m[j] = m->w[j];
    }
    s->r[n - 1] = CondAdd(1, s->r, b->w, n - 1);
    // a + b < 2m, so one subtraction brings it below m.
    CondSub(s->r, s->m, s->t, n);
    BnZero(dst);
    for (unsigned j = 0; j + 1 < n; ++j) dst->w[j] = s->r[j];
    return dst;
}

BigNum *BnModInverseSecret(const BigNum *a, const BigNum *m, BigNum *dst) {
    // Public facts about m choose the method: Euclid's algorithm (variable
    // time) for 0, 1 and even moduli, which are never a group order.
    if ((m->w[0] & 1u) == 0 || BnLessWord(m, 2)) return BnModInverse(a, m, dst);

    // N. Moller's constant-time binary inversion (as in GMP's
    // mpn_sec_invert): keeps a = u A and b = v A (mod m) with b odd; after
    // 2 * bits(m) steps a = 0, b = gcd(A, m), and v = A^-1 when b = 1.
    const unsigned n = ModulusWords(m);
    Wiped<InverseState> s;
    for (unsigned j = 0; j < n; ++j) {
        s->a[j] = a->w[j];
        s->b[j] = m->w[j];
        s->m[j] = m->w[j];
        s->half[j] = m->w[j];
    }
    s->u[0] = 1;
    ShiftRightOne(s->half, n);
    s->t[0] = 1;
    CondAdd(1, s->half, s->t, n);  // (m >> 1) + 1 = (m + 1) / 2 for odd m
    const unsigned steps = 2 * BnBitLength(m);
    for (unsigned step = 0; step < steps; ++step) {
        const Word odd = s->a[0] & 1u;
        const Word swap = CondSubMasked(odd, s->a, s->b, n);
        CondAdd(swap, s->b, s->a, n);
        CondNegate(swap, s->a, n);
        CondSwap(swap, s->u, s->v, n);
        const Word under = CondSubMasked(odd, s->u, s->v, n);
        CondAdd(under, s->u, s->m, n);
        ShiftRightOne(s->a, n);
        const Word shifted = ShiftRightOne(s->u, n);
        CondAdd(shifted, s->u, s->half, n);
    }
    Word notOne = s->b[0] ^ 1u;
    for (unsigned j = 1; j < n; ++j) notOne |= s->b[j];
    // CT: declassified: whether A is prime to m.  For a prime m that holds
    // for every A but 0 (which signing discards); otherwise Euclid's
    // cofactor is the defined result, found the variable-time way.
    if (Declassified(notOne) != 0) return BnModInverse(a, m, dst);
    BnZero(dst);
    for (unsigned j = 0; j < n; ++j) dst->w[j] = s->v[j];
    return dst;
}

std::uint32_t BnLessSecret(const BigNum *a, const BigNum *b) {
    Word borrow = 0;
    for (unsigned i = 0; i < kBnWords; ++i) {
        const DWord d = DWord{a->w[i]} - b->w[i] - borrow;
        borrow = static_cast<Word>(d >> 63);
    }
    return borrow;
}

std::uint32_t BnByteLengthSecret(const BigNum *x) {
    // The highest nonzero word and its index, kept with masks.
    Word top = 0, index = 0;
    for (Word i = 0; i < kBnWords; ++i) {
        const Word nonZero = bn::NonZeroMask(x->w[i]);
        top = (x->w[i] & nonZero) | (top & ~nonZero);
        index = (i & nonZero) | (index & ~nonZero);
    }
    // Its top bit by a binary search on masks.
    Word bit = 0;
    for (unsigned shift = 16; shift > 0; shift /= 2) {
        const Word above = bn::NonZeroMask(top >> shift);
        bit += shift & above;
        top = ((top >> shift) & above) | (top & ~above);
    }
    return (32 * index + bit + 8) / 8;
}

}  // namespace xq
