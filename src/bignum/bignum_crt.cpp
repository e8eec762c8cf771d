// The RSA private-key operation by the Chinese remainder theorem, with
// Garner's recombination (PKCS #1 v2.2, RFC 8017, 5.1.2 step 2.b).
//
// A record shaped like a key (both primes odd and above 1, p below 2^2047,
// the prime exponents and the coefficient within their primes' width
// classes) takes
// the constant-time path: both halves in the Montgomery arithmetic of
// bignum_secret.h, the difference m1 - m2 and the product with qinv modulo
// p in the Montgomery domain, q h + m2 by a product over the public width
// classes.  Whatever m1 and m2 are, this gives what the plain method gives
// (for m1 = m2 both give m1).  Any other record takes the plain method
// below, variable-time, with the same result.
#include "bignum/bignum.h"
#include "bignum/bignum_core.h"
#include "bignum/bignum_secret.h"
#include "frame/declassify.h"
#include "frame/frame.h"

namespace xq {

using bn::DWord;
using bn::Limb;
using bn::Word;

namespace {

// ---------------------------------------------------------------- plain method

struct CrtState {
    BigNum cp;
    BigNum cq;
    BigNum m1;
    BigNum m2;
    BigNum h;
    BigNum dp;
    BigNum dq;
};

// out = c^d mod p*q from m1 = c^dp mod p and m2 = c^dq mod q:
// h = (m1 - m2) * qinv mod p, out = m2 + q * h.
// CT: not constant-time; only for records that are no key (a prime that is
// even or below 2, an exponent or coefficient wider than its prime, p of
// 2048 bits).
BigNum *RecombinePlain(CrtState &s, BigNum *out, const BigNum *c, const BigNum *p,
                       const BigNum *q, const BigNum *dp, const BigNum *dq, const BigNum *qinv) {
    BnMod(c, p, &s.cp);
    BnModExp(&s.cp, dp, p, &s.m1);
    BnMod(c, q, &s.cq);
    BnModExp(&s.cq, dq, q, &s.m2);
    if (BnEqual(&s.m1, &s.m2)) return BnCopy(out, &s.m1);
    BnMod(&s.m2, p, &s.h);
    BnSub(&s.m1, &s.h, &s.h);
    if (BnIsNegative(&s.h)) BnAddTo(&s.h, p);
    BnMulMod(&s.h, qinv, p, &s.h);
    BnMul(q, &s.h, &s.h);
    return BnAdd(&s.m2, &s.h, out);
}

// ---------------------------------------------------------------- constant time

template <unsigned W>
struct HalfState {
    static constexpr unsigned L = W / bn::kWordsPerLimb;
    bn::SecretModulus<W> sm;
    Limb y[L];
    Word words[W];
};

// dst = the L limbs of x as a number (words above W zero).
template <unsigned W>
void Store(HalfState<W> &s, const Limb *x, BigNum *dst) {
    bn::LimbsToWords<HalfState<W>::L>(x, s.words);
    BnZero(dst);
    for (unsigned i = 0; i < W; ++i) dst->w[i] = s.words[i];
}

// m2 = c^dq mod q, for q of width class W and dq below 2^(32 W); c has
// cWords words.  CT: the exponent runs over 32 W bits.
template <unsigned W>
void PowerModQ(const BigNum *c, unsigned cWords, const BigNum *q, const BigNum *dq, BigNum *m2) {
    Wiped<HalfState<W>> held;
    HalfState<W> &s = *held;
    s.sm.Init(q->w);
    s.sm.ToMont(c->w, cWords, s.sm.acc);
    s.sm.Pow(dq->w, 32 * W);
    s.sm.FromMont(s.sm.acc, s.y);
    Store(s, s.y, m2);
}

// h = (c^dp - m2) qinv mod p, for p of width class W, dp and qinv below
// 2^(32 W) and m2 below 2^(32 mWords); c^dp mod p is m1 when given.  m1 = c^dp stays in the Montgomery
// domain: (m1 R - m2 R) times qinv R is (m1 - m2) qinv R.
// CT: as PowerModQ; the difference is a masked subtraction (no sign
// branch, no test of m1 = m2).
template <unsigned W>
void GarnerModP(const BigNum *c, unsigned cWords, const BigNum *p, const BigNum *dp,
                const BigNum *m2, unsigned mWords, const BigNum *qinv, BigNum *h,
                const BigNum *m1 = nullptr) {
    Wiped<HalfState<W>> held;
    HalfState<W> &s = *held;
    s.sm.Init(p->w);
    if (m1 != nullptr) {
        s.sm.ToMont(m1->w, W, s.sm.acc);
    } else {
        s.sm.ToMont(c->w, cWords, s.sm.acc);
        s.sm.Pow(dp->w, 32 * W);
    }
    s.sm.ToMont(m2->w, mWords, s.y);
    s.sm.SubMod(s.sm.acc, s.y, s.sm.acc);
    s.sm.ToMont(qinv->w, W, s.y);
    s.sm.mont.Mul(s.sm.acc, s.y, s.sm.acc);
    s.sm.FromMont(s.sm.acc, s.y);
    Store(s, s.y, h);
}

// 1 when p and q are odd and above 1 and p is below 2^2047.  The plain
// method tests h = m1 - (m2 mod p) for a sign by its bit 2047, which is the
// sign only while p is below 2^2047 (a record field holds 1024 bits).
// CT: masks only.
std::uint32_t KeyShapedPrimes(const BigNum *p, const BigNum *q) {
    return bn::OddAboveOne(p) & bn::OddAboveOne(q) & ((p->w[kBnWords - 1] >> 31) ^ 1u);
}

struct SecretCrtState {
    BigNum m1;
    BigNum m2;
    BigNum h;
    BigNum dp;
    BigNum dq;
    Word product[2 * kBnWords];
};

// What the constant-time path may know about a record.
struct Shape {
    std::uint32_t wp;  // width classes of p and q
    std::uint32_t wq;
};

// out = m2 + q h, with m2 and h from the two halves; every input is read
// before out is written.  CT: the work follows the public width classes
// and the length of c only.
BigNum *RecombineSecret(SecretCrtState &s, BigNum *out, const BigNum *c, const BigNum *p,
                        const BigNum *q, const BigNum *dp, const BigNum *dq, const BigNum *qinv,
                        Shape shape) {
    // CT: c is public (the ciphertext or message representative), so its
    // word length may set the work.
    const int top = bn::TopWord(c->w, kBnWords);
    const unsigned cWords = top < 0 ? 1 : static_cast<unsigned>(top + 1);
#if XQ_BN_IFMA
    // A 1024-bit or 2048-bit key (both primes in the 512-bit or both in the
    // 1024-bit class) on AVX-512 IFMA: both halves at once.  CT: the path
    // follows the public width classes and the processor.
    if (shape.wp == shape.wq && (shape.wp == 16 || shape.wp == 32) && bn::ifma::Runs()) {
        const Word *base[2] = {c->w, c->w};
        const Word *exp[2] = {dp->w, dq->w};
        const Word *mod[2] = {p->w, q->w};
        Word *pow[2] = {s.m1.w, s.m2.w};
        BnZero(&s.m1);
        BnZero(&s.m2);
        bn::ifma::PowPair(shape.wp, base, exp, 32 * shape.wp, mod, pow);
        bn::WithWidth(shape.wp, [&]<unsigned W>() {
            GarnerModP<W>(c, cWords, p, dp, &s.m2, shape.wq, qinv, &s.h, &s.m1);
        });
    } else
#endif
    {
        bn::WithWidth(shape.wq, [&]<unsigned W>() { PowerModQ<W>(c, cWords, q, dq, &s.m2); });
        bn::WithWidth(shape.wp, [&]<unsigned W>() {
            GarnerModP<W>(c, cWords, p, dp, &s.m2, shape.wq, qinv, &s.h);
        });
    }
    // q h over the public widths, then m2 + q h modulo 2^2048 as BnMul and
    // BnAdd would give it.
    for (Word &w : s.product) w = 0;
    for (unsigned i = 0; i < shape.wq; ++i) {
        const DWord qi = q->w[i];
        DWord carry = 0;
        for (unsigned j = 0; j < shape.wp; ++j) {
            const DWord t = qi * s.h.w[j] + s.product[i + j] + carry;
            s.product[i + j] = static_cast<Word>(t);
            carry = t >> 32;
        }
        s.product[i + shape.wp] = static_cast<Word>(carry);
    }
    DWord carry = 0;
    for (unsigned i = 0; i < kBnWords; ++i) {
        const DWord t = DWord{s.m2.w[i]} + s.product[i] + carry;
        out->w[i] = static_cast<Word>(t);
        carry = t >> 32;
    }
    return out;
}

}  // namespace

BigNum *BnCrtExp(BigNum *out, const BigNum *c, const BigNum *p, const BigNum *q,
                 const BigNum *dp, const BigNum *dq, const BigNum *qinv) {
    // CT: declassified: the width classes of the primes, and whether the
    // record is shaped like a key, which every key is.
    const Shape shape = {Declassified(bn::WidthClassOf(p)), Declassified(bn::WidthClassOf(q))};
    const std::uint32_t keyShaped = Declassified(
        KeyShapedPrimes(p, q) & bn::FitsWords(dp, shape.wp) & bn::FitsWords(dq, shape.wq) &
        bn::FitsWords(qinv, shape.wp));
    if (keyShaped == 0) {
        Wiped<CrtState> s;
        return RecombinePlain(*s, out, c, p, q, dp, dq, qinv);
    }
    Wiped<SecretCrtState> s;
    return RecombineSecret(*s, out, c, p, q, dp, dq, qinv, shape);
}

BigNum *BnCrtExpD(BigNum *out, const BigNum *c, const BigNum *d, const BigNum *p,
                  const BigNum *q, const BigNum *qinv) {
    // CT: declassified as in BnCrtExp; the derived exponents are below
    // their primes by construction.
    const Shape shape = {Declassified(bn::WidthClassOf(p)), Declassified(bn::WidthClassOf(q))};
    const std::uint32_t keyShaped =
        Declassified(KeyShapedPrimes(p, q) & bn::FitsWords(qinv, shape.wp));
    if (keyShaped == 0) {
        Wiped<CrtState> s;
        BnSubWord(p, 1, &s->h);
        BnMod(d, &s->h, &s->dp);
        BnSubWord(q, 1, &s->h);
        BnMod(d, &s->h, &s->dq);
        return RecombinePlain(*s, out, c, p, q, &s->dp, &s->dq, qinv);
    }
    Wiped<SecretCrtState> s;
    // d mod (p - 1) and d mod (q - 1) by a masked long division (p - 1 is
    // even: no Montgomery arithmetic).
    BnSubWord(p, 1, &s->h);
    bn::ReduceSecret(d->w, kBnBits, s->h.w, shape.wp, s->dp.w);
    BnSubWord(q, 1, &s->h);
    bn::ReduceSecret(d->w, kBnBits, s->h.w, shape.wq, s->dq.w);
    return RecombineSecret(*s, out, c, p, q, &s->dp, &s->dq, qinv, shape);
}

}  // namespace xq
