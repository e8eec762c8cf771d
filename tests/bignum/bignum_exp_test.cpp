// Modular exponentiation at its four widths, gcd, lcm, the modular inverse
// and the Chinese-remainder private-key operation.
#include <gtest/gtest.h>

#include "support.h"

#ifdef XQ_HAVE_OPENSSL
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#endif

namespace {

using namespace bntest;
using xq::BigNum;

using ExpFn = BigNum *(*)(const BigNum *, const BigNum *, const BigNum *, BigNum *);

TEST(BnModExp, SmallKnownCases) {
    BigNum x;
    const BigNum two = Word(2), ten = Word(10), thousand = Word(1000);
    EXPECT_EQ(*xq::BnModExp(&two, &ten, &thousand, &x), Word(24));

    // x^0 = 1 for any base and modulus, modulus 1 included.
    const BigNum zero{}, one = Word(1), big = Ones(1500), m = Hex("f123456789abcdef1");
    EXPECT_EQ(*xq::BnModExp(&big, &zero, &m, &x), Word(1));
    EXPECT_EQ(*xq::BnModExp(&zero, &zero, &m, &x), Word(1));
    EXPECT_EQ(*xq::BnModExp(&two, &zero, &one, &x), Word(1));
    EXPECT_EQ(*xq::BnModExp(&zero, &ten, &one, &x), Word(0));

    // Exponent 1 returns the base (below the modulus) unchanged.
    const BigNum base = Hex("abcdef0123456789");
    EXPECT_EQ(*xq::BnModExp(&base, &one, &m, &x), base);

    // In place.
    x = two;
    EXPECT_EQ(xq::BnModExpTo(&x, &ten, &thousand), &x);
    EXPECT_EQ(x, Word(24));
}

// A prime of each width class: 3^(p-1) = 1 (mod p) by Fermat's little theorem.
TEST(BnModExp, FermatForAPrimeOfEachWidth) {
    const BigNum primes[] = {
        Word(251),
        // 2^127 - 1 (a Mersenne prime), width 8
        Ones(127),
        // NIST P-256 field prime 2^256 - 2^224 + 2^192 + 2^96 - 1 (FIPS 186-4 D.1.2.3), width 8
        Hex("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff"),
        // NIST P-384 field prime 2^384 - 2^128 - 2^96 + 2^32 - 1 (FIPS 186-4 D.1.2.4), width 16
        Hex("fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffff0000000000000000ffffffff"),
        // Goldilocks prime 2^448 - 2^224 - 1 (RFC 7748), width 16
        Hex("fffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffffffffffffffffffffffffffffffffffffffffffffffffffff"),
        // 2^521 - 1 (a Mersenne prime), width 32
        Ones(521),
        // 2^1279 - 1 (a Mersenne prime), width 64
        Ones(1279),
        // RFC 3526, 2048-bit MODP group 14 prime p = 2^2048 - 2^1984 - 1 + 2^64 * ([2^1918 pi] + 124476)
        Hex("FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
            "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
            "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
            "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
            "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
            "15728E5A8AACAA68FFFFFFFFFFFFFFFF"),
        // RFC 2409, 1024-bit Oakley group 2 prime, width 32
        Hex("FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
            "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
            "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF"),
    };
    const BigNum three = Word(3);
    for (const BigNum &p : primes) {
        SCOPED_TRACE(xq::BnBitLength(&p));
        BigNum e = p, x;
        xq::BnDec(&e);
        EXPECT_EQ(*xq::BnModExp(&three, &e, &p, &x), Word(1));
    }
}

TEST(BnModExp, WidthFollowsTheModulusAndHighWordsAreCleared) {
    struct Case {
        unsigned bits;
        ExpFn copy;
        unsigned width;
    };
    const Case cases[] = {
        {256, &xq::BnModExp256, 8},    {257, &xq::BnModExp512, 16},
        {512, &xq::BnModExp512, 16},   {513, &xq::BnModExp1024, 32},
        {1024, &xq::BnModExp1024, 32}, {1025, &xq::BnModExp2048, 64},
    };
    Gen gen(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits);
        BigNum m = gen.Bits(c.bits);
        const BigNum base = gen.Below(m), e = gen.Bits(c.bits);
        BigNum viaCopy = Ones(2048), viaDispatch = Ones(2048);
        EXPECT_EQ(c.copy(&base, &e, &m, &viaCopy), &viaCopy);
        EXPECT_EQ(xq::BnModExp(&base, &e, &m, &viaDispatch), &viaDispatch);
        for (unsigned i = 0; i < 64; ++i) {
            EXPECT_EQ(viaDispatch.w[i], i < c.width ? viaCopy.w[i] : 0u) << i;
            if (i >= c.width) EXPECT_EQ(viaCopy.w[i], 0xffffffffu) << i;  // a copy writes W words
        }
        // Even moduli as well.
        xq::BnClearBit(&m, 0);
        c.copy(&base, &e, &m, &viaCopy);
        xq::BnModExp(&base, &e, &m, &viaDispatch);
        for (unsigned i = 0; i < c.width; ++i) EXPECT_EQ(viaDispatch.w[i], viaCopy.w[i]) << i;
    }
}

TEST(BnModExp, ZeroModulusGivesZero) {
    const BigNum zero{}, base = Word(5), e = Word(3);
    BigNum x = Ones(2048);
    EXPECT_TRUE(xq::BnIsZero(xq::BnModExp(&base, &e, &zero, &x)));
    x = Ones(2048);
    EXPECT_TRUE(xq::BnIsZero(xq::BnModExp(&base, &zero, &zero, &x)));
    for (ExpFn f : {&xq::BnModExp256, &xq::BnModExp512, &xq::BnModExp1024, &xq::BnModExp2048}) {
        x = BigNum{};
        // A modulus with nothing in the low W words is zero for that copy.
        const BigNum high = Pow2(2047);
        if (f != &xq::BnModExp2048) {
            f(&base, &e, &high, &x);
            EXPECT_TRUE(xq::BnIsZero(&x));
        }
        f(&base, &e, &zero, &x);
        EXPECT_TRUE(xq::BnIsZero(&x));
    }
}

TEST(BnGcd, KnownCases) {
    struct Case {
        std::uint32_t a, b, gcd, lcm;
    };
    const Case cases[] = {
        {0, 5, 5, 0}, {5, 0, 5, 0}, {12, 18, 6, 36}, {4, 6, 2, 12}, {17, 17, 17, 17}, {1, 1, 1, 1},
        {0, 0, 0, 0},  // both zero: defined as 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        const BigNum a = Word(c.a), b = Word(c.b);
        BigNum x;
        EXPECT_EQ(*xq::BnGcd(&a, &b, &x), Word(c.gcd));
        EXPECT_EQ(*xq::BnLcm(&a, &b, &x), Word(c.lcm));
        x = a;
        EXPECT_EQ(*xq::BnGcd(&x, &b), Word(c.gcd));
        x = a;
        EXPECT_EQ(*xq::BnLcm(&x, &b), Word(c.lcm));
    }
}

TEST(BnModInverse, KnownCases) {
    struct Case {
        std::uint32_t a, m, inverse;
    };
    const Case cases[] = {
        {3, 7, 5},
        {7, 3, 1},  // the first division step has quotient 0
        {0, 7, 0},
        {1, 1, 0},
        {5, 0, 0},  // no residues modulo 0: defined as 0
        {4, 6, 5},  // not coprime: 5 * 4 = 20 = gcd 2 (mod 6)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " mod " << c.m);
        const BigNum a = Word(c.a), m = Word(c.m);
        BigNum x;
        EXPECT_EQ(*xq::BnModInverse(&a, &m, &x), Word(c.inverse));
        x = a;
        EXPECT_EQ(*xq::BnModInverse(&x, &m), Word(c.inverse));
    }
}

#ifdef XQ_HAVE_OPENSSL

class BnExpVsOpenSsl : public ::testing::Test {
protected:
    Gen gen{0x5eed0043};
    OsslCtx ctx{BN_CTX_new()};

    BigNum Modulus(unsigned bits) {
        BigNum m = gen.Bits(bits == 0 ? 1 : bits);
        return m;
    }
};

TEST_F(BnExpVsOpenSsl, ModExpAtEveryWidthOddAndEven) {
    static constexpr unsigned kSizes[] = {1,   2,   31,  32,  33,  64,  65,   127,  255,  256, 257,
                                          384, 511, 512, 513, 768, 1023, 1024, 1025, 1536, 2047, 2048};
    for (unsigned bits : kSizes) {
        for (int k = 0; k < (bits > 1024 ? 3 : 6); ++k) {
            SCOPED_TRACE(testing::Message() << bits << " bits, round " << k);
            BigNum m = Modulus(bits);
            if (k % 2 == 1 && bits > 1) xq::BnClearBit(&m, 0);
            const BigNum base = gen.Below(m);
            const BigNum e = k == 0 ? gen.Bits(17) : gen.Bits(1 + gen.Next() % bits);
            const Ossl ob = ToOssl(base), oe = ToOssl(e), om = ToOssl(m);
            Ossl r(BN_new());
            BN_mod_exp(r.get(), ob.get(), oe.get(), om.get(), ctx.get());
            BigNum x;
            EXPECT_EQ(*xq::BnModExp(&base, &e, &m, &x), FromOssl(r.get()));
            // Destination aliasing base, exponent or modulus.
            x = base;
            EXPECT_EQ(*xq::BnModExp(&x, &e, &m, &x), FromOssl(r.get()));
            x = base;
            EXPECT_EQ(*xq::BnModExpTo(&x, &e, &m), FromOssl(r.get()));
            x = e;
            EXPECT_EQ(*xq::BnModExp(&base, &x, &m, &x), FromOssl(r.get()));
            x = m;
            EXPECT_EQ(*xq::BnModExp(&base, &e, &x, &x), FromOssl(r.get()));
            if (HasFailure()) return;
        }
    }
}

TEST_F(BnExpVsOpenSsl, ExponentLengthsAroundEveryWindowSize) {
    static constexpr unsigned kExpBits[] = {1,  2,  3,  5,  6,   7,   8,   24,  25,  31,   32,
                                            33, 80, 81, 240, 241, 255, 511, 512, 1024, 2047, 2048};
    for (unsigned modBits : {200u, 512u, 1024u, 2048u}) {
        const BigNum m = [&] {
            BigNum x = gen.Bits(modBits);
            xq::BnSetBit(&x, 0);
            return x;
        }();
        for (unsigned bits : kExpBits) {
            SCOPED_TRACE(testing::Message() << modBits << "-bit modulus, " << bits << "-bit exponent");
            const BigNum base = gen.Below(m), e = gen.Bits(bits);
            Ossl r(BN_new());
            BN_mod_exp(r.get(), ToOssl(base).get(), ToOssl(e).get(), ToOssl(m).get(), ctx.get());
            BigNum x;
            EXPECT_EQ(*xq::BnModExp(&base, &e, &m, &x), FromOssl(r.get()));
        }
    }
}

// Even moduli m = o 2^k split at every kind of k: powers of two alone
// (o = 1), k at and around word boundaries, odd parts from one bit to
// nearly the whole width; odd and even bases, below and above m.
TEST_F(BnExpVsOpenSsl, EvenModuliSplitIntoAnOddPartAndAPowerOfTwo) {
    static constexpr unsigned kTwos[] = {1, 2, 31, 32, 33, 63, 64, 65, 255, 256, 1000, 2046, 2047};
    for (unsigned k : kTwos) {
        for (unsigned oddBits : {1u, 2u, 17u, 200u, 1024u, 2047u}) {
            if (k + oddBits > 2048) continue;
            BigNum m = gen.Bits(oddBits);
            xq::BnSetBit(&m, 0);
            xq::BnShiftLeft(&m, k, &m);
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(testing::Message() << "m = o 2^" << k << ", o of " << oddBits
                                                << " bits, round " << round);
                BigNum base = round == 0 ? gen.Below(m) : gen.Bits(2048);
                if (round == 1) xq::BnClearBit(&base, 0);  // an even base
                const BigNum e = gen.Bits(1 + gen.Next() % (round == 0 ? 64 : 2048));
                Ossl r(BN_new());
                BN_mod_exp(r.get(), ToOssl(base).get(), ToOssl(e).get(), ToOssl(m).get(),
                           ctx.get());
                BigNum x;
                EXPECT_EQ(*xq::BnModExp(&base, &e, &m, &x), FromOssl(r.get()));
                if (HasFailure()) return;
            }
        }
    }
}

TEST_F(BnExpVsOpenSsl, BaseAtOrAboveTheModulusAndLongExponentsGiveTheTruePower) {
    for (int i = 0; i < 60; ++i) {
        const unsigned bits = 2 + gen.Next() % 2046;
        const BigNum m = Modulus(bits);
        const BigNum base = gen.Bits(gen.Next() % 2 ? 2048 : bits);  // usually >= m
        // An exponent longer than the modulus's width.
        const BigNum e = gen.Bits(gen.Next() % 2 ? 2048 : 1 + gen.Next() % 2048);
        const Ossl ob = ToOssl(base), oe = ToOssl(e), om = ToOssl(m);
        Ossl r(BN_new());
        BN_mod_exp(r.get(), ob.get(), oe.get(), om.get(), ctx.get());
        BigNum x;
        EXPECT_EQ(*xq::BnModExp(&base, &e, &m, &x), FromOssl(r.get())) << bits;
        const BigNum one = Word(1);
        BN_nnmod(r.get(), ob.get(), om.get(), ctx.get());
        EXPECT_EQ(*xq::BnModExp(&base, &one, &m, &x), FromOssl(r.get())) << bits;
        if (HasFailure()) return;
    }
}

// a^ea b^eb mod m: odd and even moduli of every width, bases below and at
// or above the modulus, exponents of 0 to 2048 bits (one often much shorter
// than the other), and the destination aliasing each operand.  Moduli 0
// and 1 follow BnModExp's conventions through the two-powers form.
TEST_F(BnExpVsOpenSsl, TwoPowersAtOnceEqualTheProductOfThePowers) {
    static constexpr unsigned kExpBits[] = {0, 1, 2, 7, 25, 81, 160, 241, 256, 673, 1024, 2048};
    for (int i = 0; i < 120; ++i) {
        const unsigned bits = 2 + gen.Next() % 2047;
        BigNum m = Modulus(bits);
        if (i % 4 != 3) xq::BnSetBit(&m, 0);  // mostly odd, as DSA's p
        const BigNum a = gen.Next() % 3 == 0 ? gen.Bits(2048) : gen.Below(m);
        const BigNum b = gen.Next() % 3 == 0 ? gen.Bits(2048) : gen.Below(m);
        const auto exponent = [&] {
            const unsigned n = kExpBits[gen.Next() % std::size(kExpBits)];
            return n == 0 ? Word(0) : gen.Bits(n);
        };
        const BigNum ea = exponent(), eb = exponent();
        SCOPED_TRACE(testing::Message() << bits << "-bit modulus, round " << i);
        Ossl ra(BN_new()), rb(BN_new()), r(BN_new());
        const Ossl om = ToOssl(m);
        BN_mod_exp(ra.get(), ToOssl(a).get(), ToOssl(ea).get(), om.get(), ctx.get());
        BN_mod_exp(rb.get(), ToOssl(b).get(), ToOssl(eb).get(), om.get(), ctx.get());
        BN_mod_mul(r.get(), ra.get(), rb.get(), om.get(), ctx.get());
        const BigNum want = FromOssl(r.get());
        BigNum x;
        EXPECT_EQ(*xq::BnModExp2(&a, &ea, &b, &eb, &m, &x), want);
        for (int alias = 0; alias < 5; ++alias) {
            BigNum ops[5] = {a, ea, b, eb, m};
            xq::BnModExp2(&ops[0], &ops[1], &ops[2], &ops[3], &ops[4], &ops[alias]);
            EXPECT_EQ(ops[alias], want) << "destination is operand " << alias;
        }
        if (HasFailure()) return;
    }
    for (std::uint32_t small : {0u, 1u}) {
        const BigNum m = Word(small), a = gen.Bits(100), b = gen.Bits(100), e = gen.Bits(30);
        const BigNum zero = Word(0);
        BigNum pa, pb, want, x;
        xq::BnMulMod(xq::BnModExp(&a, &zero, &m, &pa), xq::BnModExp(&b, &e, &m, &pb), &m, &want);
        EXPECT_EQ(*xq::BnModExp2(&a, &zero, &b, &e, &m, &x), want) << "modulus " << small;
    }
}

TEST_F(BnExpVsOpenSsl, GcdLcmInverse) {
    for (int i = 0; i < 600; ++i) {
        BigNum a = gen.Bits(gen.Size());
        BigNum b = gen.Bits(gen.Size());
        if (gen.Next() % 4 == 0) {  // a common factor
            const BigNum f = gen.Bits(1 + gen.Next() % 300);
            xq::BnMul(&a, &f);
            xq::BnMul(&b, &f);
        }
        if (xq::BnIsZero(&a) && xq::BnIsZero(&b)) continue;
        const Ossl oa = ToOssl(a), ob = ToOssl(b);
        Ossl g(BN_new()), r(BN_new());
        BN_gcd(g.get(), oa.get(), ob.get(), ctx.get());
        BigNum x;
        EXPECT_EQ(*xq::BnGcd(&a, &b, &x), FromOssl(g.get()));
        EXPECT_EQ(AliasFault(static_cast<Binary>(&xq::BnGcd), a, b), "");

        if (!BN_is_zero(g.get())) {
            BN_div(r.get(), nullptr, oa.get(), g.get(), ctx.get());
            BN_mul(r.get(), r.get(), ob.get(), ctx.get());
            EXPECT_EQ(*xq::BnLcm(&a, &b, &x), FromOssl(r.get()));
            EXPECT_EQ(AliasFault(static_cast<Binary>(&xq::BnLcm), a, b), "");
        }

        if (xq::BnIsZero(&b)) continue;
        // t a = gcd(a, m) (mod m), t in [0, m); the inverse when coprime.
        const BigNum &m = b;
        const Ossl om = ToOssl(m);
        xq::BnModInverse(&a, &m, &x);
        EXPECT_TRUE(xq::BnLess(&x, &m) || xq::BnEqualWord(&m, 1));
        if (BN_is_one(g.get()) && !BN_is_one(om.get())) {
            Ossl inv(BN_mod_inverse(nullptr, oa.get(), om.get(), ctx.get()));
            ASSERT_TRUE(inv);
            EXPECT_EQ(x, FromOssl(inv.get()));
        } else {
            BN_mod_mul(r.get(), ToOssl(x).get(), oa.get(), om.get(), ctx.get());
            BN_nnmod(g.get(), g.get(), om.get(), ctx.get());
            EXPECT_EQ(BN_cmp(r.get(), g.get()), 0);
        }
        EXPECT_EQ(AliasFault(static_cast<Binary>(&xq::BnModInverse), a, m), "");
        if (HasFailure()) return;
    }
}

// An RSA key from OpenSSL: both private-key forms equal c^d mod n.
class BnCrt : public ::testing::TestWithParam<unsigned> {
protected:
    static BigNum Param(EVP_PKEY *key, const char *name) {
        BIGNUM *v = nullptr;
        EXPECT_EQ(EVP_PKEY_get_bn_param(key, name, &v), 1);
        BigNum x = FromOssl(v);
        BN_clear_free(v);
        return x;
    }
};

TEST_P(BnCrt, BothFormsAgreeWithTheFullExponentiation) {
    EVP_PKEY *key = EVP_RSA_gen(GetParam());
    ASSERT_NE(key, nullptr);
    const BigNum n = Param(key, OSSL_PKEY_PARAM_RSA_N);
    const BigNum d = Param(key, OSSL_PKEY_PARAM_RSA_D);
    const BigNum p = Param(key, OSSL_PKEY_PARAM_RSA_FACTOR1);
    const BigNum q = Param(key, OSSL_PKEY_PARAM_RSA_FACTOR2);
    const BigNum dp = Param(key, OSSL_PKEY_PARAM_RSA_EXPONENT1);
    const BigNum dq = Param(key, OSSL_PKEY_PARAM_RSA_EXPONENT2);
    const BigNum qinv = Param(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
    EVP_PKEY_free(key);

    Gen gen(GetParam());
    BigNum pTimes3 = p;
    xq::BnMulWord(&pTimes3, 3);
    BigNum qTimes5 = q;
    xq::BnMulWord(&qTimes5, 5);
    BigNum nMinus1 = n;
    xq::BnDec(&nMinus1);
    const BigNum inputs[] = {BigNum{}, Word(1), Word(2), p, pTimes3, qTimes5, nMinus1,
                             gen.Below(n), gen.Below(n), gen.Below(n)};
    for (const BigNum &c : inputs) {
        SCOPED_TRACE(ToHex(c));
        BigNum want, x;
        xq::BnModExp(&c, &d, &n, &want);
        EXPECT_EQ(*xq::BnCrtExp(&x, &c, &p, &q, &dp, &dq, &qinv), want);
        EXPECT_EQ(*xq::BnCrtExpD(&x, &c, &d, &p, &q, &qinv), want);
        // The output may be the input.
        x = c;
        EXPECT_EQ(*xq::BnCrtExp(&x, &x, &p, &q, &dp, &dq, &qinv), want);
        x = c;
        EXPECT_EQ(*xq::BnCrtExpD(&x, &x, &d, &p, &q, &qinv), want);
        // And against OpenSSL.
        Ossl r(BN_new());
        OsslCtx ctx(BN_CTX_new());
        BN_mod_exp(r.get(), ToOssl(c).get(), ToOssl(d).get(), ToOssl(n).get(), ctx.get());
        EXPECT_EQ(want, FromOssl(r.get()));
    }
}

INSTANTIATE_TEST_SUITE_P(KeySizes, BnCrt, ::testing::Values(512u, 1024u, 2048u));

#endif  // XQ_HAVE_OPENSSL

}  // namespace
