// Every Montgomery kernel, run directly: products, squares, reductions and
// R^2 against the engine's plain modular arithmetic (long division), and
// exponentiation on each kernel, public and secret forms, against the
// portable kernel and OpenSSL's BN_mod_exp over a table of degenerate
// inputs.  A kernel this build or processor lacks is skipped visibly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bignum/bignum_mont.h"
#include "bignum/support.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define XQ_HAVE_MEMCHECK 1
#endif

namespace {

using namespace bntest;
using xq::BigNum;
using xq::bn::Limb;
using xq::bn::MontKernel;

const char *Name(MontKernel k) {
    switch (k) {
        case MontKernel::kPortable: return "portable";
        case MontKernel::kMulx: return "mulx";
        default: return "auto";
    }
}

class Kernel : public ::testing::TestWithParam<MontKernel> {
protected:
    void SetUp() override {
        if (!xq::bn::KernelBuilt<256 / xq::bn::kLimbBits>(GetParam()))
            GTEST_SKIP() << "this build has no " << Name(GetParam()) << " kernel";
        if (!xq::bn::KernelRuns(GetParam()))
            GTEST_SKIP() << "the processor lacks the " << Name(GetParam()) << " kernel";
    }
};

template <unsigned L>
BigNum FromLimbs(const Limb *x) {
    BigNum b{};
    xq::bn::LimbsToWords<L>(x, b.w);
    return b;
}

template <unsigned L>
void ToLimbs(const BigNum &b, Limb *x) {
    xq::bn::WordsToLimbs<L>(b.w, x);
}

// Moduli of L limbs that make the carries and the final subtraction hard:
// all ones, 2^(K-1) + 1, the top limb 1, one limb only, and random ones of
// full and of shorter length.
template <unsigned L>
std::vector<BigNum> Moduli(Gen &gen) {
    constexpr unsigned K = xq::bn::kLimbBits * L;
    std::vector<BigNum> m = {Ones(K), Pow2(K - 1), Pow2(K - xq::bn::kLimbBits), Word(3),
                             Ones(xq::bn::kLimbBits), gen.Bits(K), gen.Bits(K), gen.Bits(K - 1),
                             gen.Bits(K - 70)};
    for (BigNum &x : m) xq::BnSetBit(&x, 0);
    return m;
}

// a b R^-1 mod n by long division, R = 2^(kLimbBits L) (taken mod 2^2048
// first: 2^2048 itself is 0 - n mod n).
template <unsigned L>
struct Reference {
    BigNum n, rInv, rr;
    explicit Reference(const BigNum &modulus) : n(modulus) {
        constexpr unsigned K = xq::bn::kLimbBits * L;
        BigNum r{};
        if (K < 2048) xq::BnSetBit(&r, K);
        else xq::BnSub(&r, &n, &r);
        xq::BnMod(&r, &n);
        xq::BnModInverse(&r, &n, &rInv);
        xq::BnMulMod(&r, &r, &n, &rr);
    }
    BigNum Mont(const BigNum &a, const BigNum &b) const {
        BigNum x;
        xq::BnMulMod(&a, &b, &n, &x);
        return *xq::BnMulMod(&x, &rInv, &n, &x);
    }
};

template <unsigned L>
void CheckProducts(MontKernel kernel) {
    if (!xq::bn::KernelBuilt<L>(kernel)) return;
    SCOPED_TRACE(testing::Message() << Name(kernel) << ", " << L << " limbs");
    Gen gen(L);
    for (const BigNum &n : Moduli<L>(gen)) {
        SCOPED_TRACE(ToHex(n));
        const Reference<L> ref(n);
        BigNum nMinus1 = n, nMinus2 = n;
        xq::BnDec(&nMinus1);
        xq::BnSubWord(&nMinus2, 2);
        const BigNum one = Word(1);
        std::vector<BigNum> ops = {BigNum{}, one, nMinus1, nMinus2, gen.Below(n), gen.Below(n),
                                   gen.Below(n)};
        if (xq::BnLessWord(&n, 3)) ops.resize(3);
        Limb nl[L], a[L], b[L], out[L];
        ToLimbs<L>(n, nl);
        xq::bn::Montgomery<L> mont;
        mont.Setup(nl, kernel);
        ASSERT_EQ(mont.Kernel(), kernel);
        mont.RSquaredPublic(out);
        EXPECT_EQ(FromLimbs<L>(out), ref.rr) << "R^2";
        for (const BigNum &x : ops) {
            ToLimbs<L>(x, a);
            mont.Sqr(a, out);
            EXPECT_EQ(FromLimbs<L>(out), ref.Mont(x, x)) << "square of " << ToHex(x);
            mont.Redc(a, out);
            EXPECT_EQ(FromLimbs<L>(out), ref.Mont(x, one)) << "reduction of " << ToHex(x);
            for (unsigned j = 0; j < L; ++j) out[j] = a[j];
            mont.Double(out);
            BigNum twice;
            xq::BnAddMod(&x, &x, &n, &twice);
            EXPECT_EQ(FromLimbs<L>(out), twice) << "double of " << ToHex(x);
            for (const BigNum &y : ops) {
                ToLimbs<L>(y, b);
                mont.Mul(a, b, out);
                EXPECT_EQ(FromLimbs<L>(out), ref.Mont(x, y)) << ToHex(x) << " * " << ToHex(y);
            }
            // The output may be an input.
            mont.Mul(a, b, b);
            EXPECT_EQ(FromLimbs<L>(b), ref.Mont(x, ops.back()));
            mont.Sqr(a, a);
            EXPECT_EQ(FromLimbs<L>(a), ref.Mont(x, x));
            if (testing::Test::HasFailure()) return;
        }
    }
}

TEST_P(Kernel, ProductsSquaresAndReductionsAtEveryWidth) {
    constexpr unsigned k = 256 / xq::bn::kLimbBits;  // limbs of the 256-bit width
    CheckProducts<k>(GetParam());
    CheckProducts<2 * k>(GetParam());
    CheckProducts<4 * k>(GetParam());
    CheckProducts<8 * k>(GetParam());
}

#ifdef XQ_HAVE_MEMCHECK
// The kernels are constant-time: under valgrind memcheck, with the
// modulus and the operands marked undefined (as for the secret primes of
// the Chinese-remainder operation), no branch and no address may depend on
// them (A. Langley's ctgrind).  Valgrind hides ADX from CPUID but runs it,
// so the MULX kernel is run here whatever the feature word says; the IFMA
// path cannot run under valgrind (it is constant-time by construction: no
// branch or index in it reads an operand).  Outside valgrind, skipped.
template <unsigned L>
unsigned SecretKernelRuns(MontKernel kernel) {
    if (!xq::bn::KernelBuilt<L>(kernel)) return 0;
    Gen gen(L + 5);
    const BigNum nb = [&] { BigNum x = gen.Bits(xq::bn::kLimbBits * L); return *xq::BnSetBit(&x, 0); }();
    Limb n[L], a[L], b[L], out[L];
    ToLimbs<L>(nb, n);
    ToLimbs<L>(gen.Below(nb), a);
    ToLimbs<L>(gen.Below(nb), b);
    VALGRIND_MAKE_MEM_UNDEFINED(n, sizeof n);
    VALGRIND_MAKE_MEM_UNDEFINED(a, sizeof a);
    VALGRIND_MAKE_MEM_UNDEFINED(b, sizeof b);
    const unsigned before = VALGRIND_COUNT_ERRORS;
    xq::bn::Montgomery<L> mont;
    mont.Setup(n, kernel);
    mont.Mul(a, b, out);
    mont.Sqr(out, out);
    mont.Mul(out, a, out);
    mont.Redc(out, out);
    mont.Double(out);
    const unsigned reports = VALGRIND_COUNT_ERRORS - before;
    VALGRIND_MAKE_MEM_DEFINED(out, sizeof out);
    return reports;
}

TEST(KernelTiming, NoBranchOrAddressDependsOnTheOperands) {
    if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "meaningful only under valgrind memcheck";
    constexpr unsigned k = 256 / xq::bn::kLimbBits;
    for (MontKernel kernel : {MontKernel::kPortable, MontKernel::kMulx}) {
        SCOPED_TRACE(Name(kernel));
        EXPECT_EQ(SecretKernelRuns<k>(kernel), 0u);
        EXPECT_EQ(SecretKernelRuns<2 * k>(kernel), 0u);
        EXPECT_EQ(SecretKernelRuns<4 * k>(kernel), 0u);
        EXPECT_EQ(SecretKernelRuns<8 * k>(kernel), 0u);
    }
}
#endif

// Degenerate and boundary inputs every kernel must get right, on both the
// public (sliding window) and the secret (fixed window) exponentiation.
struct ExpCase {
    std::string what;
    BigNum base, exp, mod;
};

std::vector<ExpCase> ExpCases() {
    Gen gen(0xde9e);
    std::vector<ExpCase> cases;
    auto add = [&](std::string what, const BigNum &b, const BigNum &e, const BigNum &m) {
        cases.push_back({std::move(what), b, e, m});
    };
    const BigNum zero{}, one = Word(1), two = Word(2);
    const BigNum m1024 = [&] { BigNum m = gen.Bits(1024); return *xq::BnSetBit(&m, 0); }();
    BigNum m1024Minus1 = m1024;
    xq::BnDec(&m1024Minus1);
    // Even moduli: the plain binary method.
    for (unsigned bits : {2u, 256u, 1000u, 2048u}) {
        BigNum m = gen.Bits(bits);
        xq::BnClearBit(&m, 0);
        add("even modulus " + std::to_string(bits), gen.Bits(bits < 2048 ? bits + 7 : 2048), gen.Bits(300), m);
    }
    add("even power of two", gen.Bits(900), gen.Bits(64), Pow2(512));
    // Exponent 0 gives 1 for every modulus, 1 included; modulus 1 and 0 give 0.
    add("x^0 mod 1", gen.Bits(100), zero, one);
    add("0^0 mod 1", zero, zero, one);
    add("x^0", gen.Bits(2048), zero, m1024);
    add("x^5 mod 1", Word(7), Word(5), one);
    add("x^5 mod 0", Word(7), Word(5), zero);
    // Bases 0, 1 and n - 1, and bases at or above the modulus.
    for (const BigNum &e : {one, two, Word(65537), gen.Bits(1024)}) {
        add("base 0", zero, e, m1024);
        add("base 1", one, e, m1024);
        add("base n - 1", m1024Minus1, e, m1024);
        add("base n", m1024, e, m1024);
        BigNum above = m1024;
        xq::BnMulWord(&above, 3);
        xq::BnAddWord(&above, 5);
        add("base 3n + 5", above, e, m1024);
        add("base 2^2048 - 1", Ones(2048), e, m1024);
    }
    // Full-width exponents against half-size and smaller moduli, as d of
    // a key record against its primes.
    for (unsigned bits : {1024u, 512u, 160u}) {
        BigNum m = gen.Bits(bits);
        xq::BnSetBit(&m, 0);
        add("2048-bit exponent, modulus " + std::to_string(bits), gen.Below(m), gen.Bits(2048), m);
    }
    // Every width boundary, with short, public-size and full exponents.
    for (unsigned bits : {255u, 256u, 257u, 511u, 512u, 513u, 1023u, 1024u, 1025u, 2047u, 2048u}) {
        BigNum m = gen.Bits(bits);
        xq::BnSetBit(&m, 0);
        const std::string w = " at " + std::to_string(bits) + " bits";
        add("exponent 3" + w, gen.Below(m), Word(3), m);
        add("exponent 65537" + w, gen.Below(m), Word(65537), m);
        add("full exponent" + w, gen.Below(m), gen.Bits(bits), m);
        add("all-ones modulus" + w, gen.Below(Ones(bits)), gen.Bits(40), Ones(bits));
    }
    for (int i = 0; i < 12; ++i) {
        BigNum m = gen.Bits(2 + gen.Next() % 2047);
        xq::BnSetBit(&m, 0);
        add("random " + std::to_string(i), gen.Bits(1 + gen.Next() % 2048),
            gen.Bits(1 + gen.Next() % 2048), m);
    }
    return cases;
}

TEST_P(Kernel, ExponentiationMatchesThePortableKernelAndOpenSsl) {
#ifdef XQ_HAVE_OPENSSL
    OsslCtx ctx(BN_CTX_new());
#endif
    for (const ExpCase &c : ExpCases()) {
        SCOPED_TRACE(c.what);
        BigNum want, got;
        xq::bn::ModExpKernel(&c.base, &c.exp, &c.mod, &want, MontKernel::kPortable);
        // x^0 = 1 for every modulus, 1 included (OpenSSL gives 0 modulo 1).
        if (xq::BnIsZero(&c.exp) && !xq::BnIsZero(&c.mod)) {
            EXPECT_EQ(want, Word(1));
        }
#ifdef XQ_HAVE_OPENSSL
        else if (!xq::BnIsZero(&c.mod)) {
            Ossl r(BN_new());
            ASSERT_EQ(BN_mod_exp(r.get(), ToOssl(c.base).get(), ToOssl(c.exp).get(),
                                 ToOssl(c.mod).get(), ctx.get()),
                      1);
            ASSERT_EQ(want, FromOssl(r.get())) << "portable kernel against OpenSSL";
        }
#endif
        EXPECT_EQ(*xq::bn::ModExpKernel(&c.base, &c.exp, &c.mod, &got, GetParam()), want)
            << "public";
        const std::uint32_t bits = xq::BnBitLength(&c.exp);
        EXPECT_EQ(*xq::bn::ModExpKernel(&c.base, &c.exp, &c.mod, &got, GetParam(), bits), want)
            << "secret, " << bits << " bits";
    }
}

INSTANTIATE_TEST_SUITE_P(Each, Kernel,
                         ::testing::Values(MontKernel::kPortable, MontKernel::kMulx),
                         [](const auto &info) { return std::string(Name(info.param)); });

}  // namespace

#if XQ_BN_IFMA
// The IFMA pair of exponentiations modulo moduli of the 512-bit and the
// 1024-bit class, against the plain exponentiation, with each half's
// operands chosen independently and bases below their moduli or of any
// size.
TEST(IfmaPair, MatchesTheExponentiationForBothHalves) {
    if (!xq::bn::ifma::Runs()) GTEST_SKIP() << "the processor lacks AVX-512 IFMA";
    Gen gen(0x1f3a);
    for (unsigned words : {16u, 32u}) {
        const unsigned K = 32 * words;
        std::vector<BigNum> moduli = {Ones(K), Pow2(K - 1), Pow2(K / 2)};
        for (unsigned bits : {K / 2 + 1, K / 2 + 88, K - 24, K - 1, K, K, K}) moduli.push_back(gen.Bits(bits));
        for (BigNum &m : moduli) xq::BnSetBit(&m, 0);
        int round = 0;
        for (const BigNum &m0 : moduli) {
            for (const BigNum &m1 : {moduli[(round + 3) % moduli.size()], m0}) {
                ++round;
                BigNum minus1 = m0;
                xq::BnDec(&minus1);
                const BigNum bases0[] = {BigNum{}, Word(1), minus1, gen.Below(m0)};
                for (unsigned bits : {1u, 5u, 17u, K / 2, K - 1, K}) {
                    const BigNum &b0 = bases0[(round + bits) % 4];
                    // The second base of any size: it is reduced first.
                    const BigNum b1 = round % 2 ? gen.Below(m1) : gen.Bits(1 + gen.Next() % 2048);
                    const BigNum e0 = bits == 1 ? Word(1) : gen.Bits(1 + gen.Next() % bits);
                    const BigNum e1 = round % 3 == 0 ? BigNum{} : gen.Bits(bits);
                    SCOPED_TRACE(testing::Message() << words << " words, round " << round << ", "
                                                    << bits << " bits");
                    BigNum want0, want1, out0, out1 = e1;
                    xq::BnModExp(&b0, &e0, &m0, &want0);
                    xq::BnModExp(&b1, &e1, &m1, &want1);
                    const xq::bn::Word *base[2] = {b0.w, b1.w};
                    const xq::bn::Word *exp[2] = {e0.w, out1.w};  // the second output is its exponent
                    const xq::bn::Word *mod[2] = {m0.w, m1.w};
                    xq::bn::Word *out[2] = {out0.w, out1.w};
                    out0 = Ones(2048);
                    xq::bn::ifma::PowPair(words, base, exp, bits, mod, out);
                    for (unsigned i = words; i < 64; ++i) {
                        EXPECT_EQ(out0.w[i], 0xffffffffu) << "a word above the width was written";
                        out0.w[i] = 0;
                    }
                    EXPECT_EQ(out0, want0);
                    EXPECT_EQ(out1, want1);
                    if (HasFailure()) return;
                }
            }
        }
    }
}
#endif
