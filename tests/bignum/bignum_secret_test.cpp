// The forms for secret operands give exactly the plain operations' results:
// for odd and even moduli of every width class, coprime or not (the inverse
// must match Euclid's cofactor too), and the degenerate moduli 0 and 1.
// The Chinese-remainder operation gives Garner's result, written here with
// the plain operations, for any record: keys, records shaped like keys that
// are none (composite or equal primes, exponents and coefficients at or
// above their primes, m1 = m2), and records that take the variable-time
// path (even primes, a prime of 1, exponents wider than their primes).
#include <gtest/gtest.h>

#include "bignum/support.h"

namespace {

using namespace bntest;
using xq::BigNum;

const BigNum kOne = Word(1);

unsigned Next(Gen &gen, std::size_t bound) { return gen.Next() % static_cast<unsigned>(bound); }

BigNum Modulus(Gen &gen, unsigned bits, bool odd) {
    BigNum m = gen.Bits(bits);
    if (odd) xq::BnSetBit(&m, 0);
    else xq::BnClearBit(&m, 0);
    return m;
}

TEST(BnSecret, MatchesThePlainOperations) {
    Gen gen(11);
    const unsigned sizes[] = {2, 31, 32, 33, 160, 224, 256, 257, 512, 1023, 1024, 1638, 2048};
    for (unsigned bits : sizes) {
        for (int round = 0; round < 12; ++round) {
            const bool odd = round % 4 != 3;
            const BigNum m = Modulus(gen, bits, odd);
            BigNum a = gen.Below(m), b = gen.Below(m);
            // Shared factors with m, so that Euclid's non-inverse result is
            // exercised as well.
            if (round % 3 == 1 && bits > 40) {
                BigNum g = gen.Bits(1 + gen.Next() % 30);
                xq::BnMul(&a, &g, &a);
                xq::BnMod(&a, &m);
            }
            BigNum want, got;
            xq::BnModInverse(&a, &m, &want);
            xq::BnModInverseSecret(&a, &m, &got);
            EXPECT_EQ(got, want) << "inverse, " << bits << " bits, m = " << ToHex(m);
            xq::BnMulMod(&a, &b, &m, &want);
            xq::BnMulModSecret(&a, &b, &m, &got);
            EXPECT_EQ(got, want) << "product, " << bits << " bits";
            xq::BnAddMod(&a, &b, &m, &want);
            xq::BnAddModSecret(&a, &b, &m, &got);
            EXPECT_EQ(got, want) << "sum, " << bits << " bits";
            const BigNum x = gen.Bits(1 + gen.Next() % 2048);
            xq::BnMod(&x, &m, &want);
            xq::BnModSecret(&x, 2048, &m, &got);
            EXPECT_EQ(got, want) << "remainder, " << bits << " bits";
            const BigNum base = gen.Bits(1 + gen.Next() % 2048);
            const BigNum e = gen.Below(m);
            xq::BnModExp(&base, &e, &m, &want);
            xq::BnModExpSecret(&base, &e, bits, &m, &got);
            EXPECT_EQ(got, want) << "power, " << bits << " bits";
        }
    }
}

TEST(BnSecret, DegenerateModuliAndExponents) {
    const BigNum zero = Word(0), one = Word(1), three = Word(3), seven = Word(7);
    const BigNum moduli[] = {zero, one, Word(2), three, Word(9), Pow2(160)};
    for (const BigNum &m : moduli) {
        for (const BigNum &a : {zero, one}) {
            BigNum want, got;
            xq::BnModInverse(&a, &m, &want);
            xq::BnModInverseSecret(&a, &m, &got);
            EXPECT_EQ(got, want) << ToHex(m);
            xq::BnModExp(&seven, &a, &m, &want);
            xq::BnModExpSecret(&seven, &a, 160, &m, &got);
            EXPECT_EQ(got, want) << "power mod " << ToHex(m);
        }
    }
}

TEST(BnSecret, ComparisonAndByteLength) {
    Gen gen(5);
    for (int round = 0; round < 400; ++round) {
        const BigNum a = gen.Bits(gen.Size()), b = round % 5 == 0 ? a : gen.Bits(gen.Size());
        EXPECT_EQ(xq::BnLessSecret(&a, &b), xq::BnLess(&a, &b)) << ToHex(a) << " < " << ToHex(b);
        EXPECT_EQ(xq::BnByteLengthSecret(&a), xq::BnByteLength(&a)) << ToHex(a);
    }
}

// Garner's method as the plain operations give it: m1 = (c mod p)^dp mod p,
// m2 = (c mod q)^dq mod q; m1 if m1 = m2; else h = m1 - (m2 mod p), plus p
// if negative, h = h qinv mod p, and m2 + q h.
BigNum Garner(const BigNum &c, const BigNum &p, const BigNum &q, const BigNum &dp,
              const BigNum &dq, const BigNum &qinv) {
    BigNum cp, cq, m1, m2, h;
    xq::BnMod(&c, &p, &cp);
    xq::BnModExp(&cp, &dp, &p, &m1);
    xq::BnMod(&c, &q, &cq);
    xq::BnModExp(&cq, &dq, &q, &m2);
    if (xq::BnEqual(&m1, &m2)) return m1;
    xq::BnMod(&m2, &p, &h);
    xq::BnSub(&m1, &h, &h);
    if (xq::BnIsNegative(&h)) xq::BnAddTo(&h, &p);
    xq::BnMulMod(&h, &qinv, &p, &h);
    xq::BnMul(&q, &h, &h);
    xq::BnAdd(&m2, &h, &h);
    return h;
}

BigNum Minus1Mod(const BigNum &d, const BigNum &p) {
    BigNum pm1, r;
    xq::BnSubWord(&p, 1, &pm1);
    xq::BnMod(&d, &pm1, &r);
    return r;
}

TEST(BnCrtAnyRecord, EqualsGarnersMethod) {
    Gen gen(13);
    // Primes (or not) at the edges of every width class: the smallest odd
    // numbers of classes 16, 32 and 64 (2^(16 W) + 1, where R mod p is
    // built from), the largest of each class, small ones, and a p of 2048
    // bits, where the method's sign test on h reads a value bit.
    BigNum edges[] = {Word(3), Word(5), Ones(256), Pow2(256), Ones(512), Pow2(512), Ones(1024),
                      Pow2(1024), Ones(2047), Ones(2048)};
    for (unsigned i : {3u, 5u, 7u}) xq::BnAddWord(&edges[i], 1);
    const unsigned sizes[] = {2, 17, 33, 200, 255, 256, 257, 300, 511, 512, 513, 700, 1023, 1024, 1500};
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        const auto number = [&](bool mostlyOdd) {
            BigNum x = Next(gen, 4) == 0 ? edges[Next(gen, std::size(edges))]
                                         : gen.Bits(sizes[Next(gen, std::size(sizes))]);
            if (mostlyOdd && Next(gen, 8) != 0) xq::BnSetBit(&x, 0);
            if (Next(gen, 24) == 0) xq::BnSetWord(&x, Next(gen, 3));  // 0, 1, 2
            return x;
        };
        const BigNum p = number(true);
        const BigNum q = Next(gen, 10) == 0 ? p : number(true);
        // Exponents and coefficient: mostly below their prime, sometimes
        // wider (up to the 1024 bits of a record field), 0 or 1.
        const auto below = [&](const BigNum &m) {
            switch (Next(gen, 8)) {
                case 0: return gen.Bits(1 + Next(gen, 1024));
                case 1: return Word(Next(gen, 2));
                default: return xq::BnIsZero(&m) ? BigNum{} : gen.Below(m);
            }
        };
        const BigNum dp = below(p), dq = below(q), qinv = below(p);
        BigNum c = gen.Bits(1 + Next(gen, 2048));
        if (Next(gen, 6) == 0) c = Word(Next(gen, 2));
        if (Next(gen, 6) == 0) xq::BnMul(&p, &dq, &c);  // m1 = 0
        const BigNum d = gen.Bits(1 + Next(gen, 2048));
        if (xq::BnIsZero(&p) || xq::BnIsZero(&q)) continue;  // reductions modulo 0: refused earlier

        BigNum got;
        EXPECT_EQ(*xq::BnCrtExp(&got, &c, &p, &q, &dp, &dq, &qinv), Garner(c, p, q, dp, dq, qinv))
            << "p = " << ToHex(p) << "\nq = " << ToHex(q);
        if (xq::BnLessWord(&p, 2) || xq::BnLessWord(&q, 2)) continue;  // d mod 0
        const BigNum dpD = Minus1Mod(d, p), dqD = Minus1Mod(d, q);
        EXPECT_EQ(*xq::BnCrtExpD(&got, &c, &d, &p, &q, &qinv), Garner(c, p, q, dpD, dqD, qinv))
            << "p = " << ToHex(p) << "\nq = " << ToHex(q);
    }
}

TEST(BnCrtAnyRecord, EqualHalvesGiveM1) {
    // c below both primes with dp = dq = 1: m1 = m2 = c.
    const BigNum p = Pow2(300), q = Ones(512);
    BigNum pOdd = p;
    xq::BnAddWord(&pOdd, 1);
    Gen gen(3);
    for (const BigNum &c : {Word(0), Word(1), gen.Bits(299)}) {
        BigNum got;
        xq::BnCrtExp(&got, &c, &pOdd, &q, &kOne, &kOne, &kOne);
        EXPECT_EQ(got, c);
    }
}

}  // namespace
