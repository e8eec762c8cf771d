// Modular exponentiation, the engine's cost centre: BnModExp next to
// OpenSSL's BN_mod_exp_mont on the same numbers (random odd modulus of full
// size, base below it, full-size exponent) at 512, 1024 and 2048 bits.  The
// summary after the run gives the speed ratio OpenSSL time / XQ32 time per
// size (above 1: XQ32 faster), as every benchmark here reports it.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "best_times.h"
#include "bignum/bignum.h"
#include "bignum/bignum_mont.h"

namespace {

struct Operands {
    xq::BigNum base, exp, mod;
    std::vector<std::uint8_t> baseBytes, expBytes, modBytes;
};

Operands MakeOperands(unsigned bits) {
    std::mt19937_64 rng(bits);
    const unsigned len = bits / 8;
    Operands o;
    o.modBytes.resize(len);
    o.expBytes.resize(len);
    o.baseBytes.resize(len);
    for (unsigned i = 0; i < len; ++i) {
        o.modBytes[i] = static_cast<std::uint8_t>(rng());
        o.expBytes[i] = static_cast<std::uint8_t>(rng());
        o.baseBytes[i] = static_cast<std::uint8_t>(rng());
    }
    o.modBytes[0] |= 0x80;  // full size
    o.modBytes[len - 1] |= 1;  // odd
    o.expBytes[0] |= 0x80;
    o.baseBytes[0] &= 0x7f;  // below the modulus
    xq::BnFromBytes(&o.mod, o.modBytes.data(), len);
    xq::BnFromBytes(&o.exp, o.expBytes.data(), len);
    xq::BnFromBytes(&o.base, o.baseBytes.data(), len);
    return o;
}

void BM_XqModExp(benchmark::State &state) {
    const Operands o = MakeOperands(static_cast<unsigned>(state.range(0)));
    xq::BigNum r;
    for (auto _ : state) {
        xq::BnModExp(&o.base, &o.exp, &o.mod, &r);
        benchmark::DoNotOptimize(r);
    }
}

void BM_OpenSslModExpMont(benchmark::State &state) {
    const Operands o = MakeOperands(static_cast<unsigned>(state.range(0)));
    const int len = static_cast<int>(o.modBytes.size());
    BIGNUM *base = BN_bin2bn(o.baseBytes.data(), len, nullptr);
    BIGNUM *exp = BN_bin2bn(o.expBytes.data(), len, nullptr);
    BIGNUM *mod = BN_bin2bn(o.modBytes.data(), len, nullptr);
    BIGNUM *r = BN_new();
    BN_CTX *ctx = BN_CTX_new();
    // Check both compute the same power before timing.
    xq::BigNum mine;
    xq::BnModExp(&o.base, &o.exp, &o.mod, &mine);
    std::vector<std::uint8_t> a(o.modBytes.size()), b(o.modBytes.size());
    BN_mod_exp_mont(r, base, exp, mod, ctx, nullptr);
    BN_bn2binpad(r, a.data(), len);
    xq::BnToBytes(b.data(), &mine, static_cast<std::uint32_t>(len));
    if (a != b) state.SkipWithError("results differ");
    for (auto _ : state) {
        // No BN_MONT_CTX is passed: OpenSSL sets up its reduction per call,
        // as BnModExp does.
        BN_mod_exp_mont(r, base, exp, mod, ctx, nullptr);
        benchmark::DoNotOptimize(r);
    }
    BN_free(base);
    BN_free(exp);
    BN_free(mod);
    BN_free(r);
    BN_CTX_free(ctx);
}

// One Montgomery product or square of L limbs on one kernel; skipped when
// the build or the processor lacks the kernel.
template <unsigned L, xq::bn::MontKernel K, bool Square>
void BM_Montgomery(benchmark::State &state) {
    using xq::bn::Limb;
    if (!xq::bn::KernelBuilt<L>(K) || !xq::bn::KernelRuns(K)) {
        state.SkipWithError("kernel not available");
        return;
    }
    std::mt19937_64 rng(L);
    Limb n[L], a[L], b[L];
    for (unsigned i = 0; i < L; ++i) {
        n[i] = static_cast<Limb>(rng());
        a[i] = static_cast<Limb>(rng());
        b[i] = static_cast<Limb>(rng());
    }
    n[0] |= 1;
    n[L - 1] |= Limb{1} << (xq::bn::kLimbBits - 1);
    a[L - 1] >>= 1;
    b[L - 1] >>= 1;
    xq::bn::Montgomery<L> mont;
    mont.Setup(n, K);
    for (auto _ : state) {
        if (Square)
            mont.Sqr(a, a);
        else
            mont.Mul(a, b, a);
        benchmark::DoNotOptimize(a);
    }
}

constexpr unsigned kLimbsPer256 = 256 / xq::bn::kLimbBits;
#define XQ_BENCH_MONT(bits)                                                                     \
    BENCHMARK(BM_Montgomery<bits / 256 * kLimbsPer256, xq::bn::MontKernel::kPortable, false>)  \
        ->Name("BM_MontMulPortable/" #bits);                                                    \
    BENCHMARK(BM_Montgomery<bits / 256 * kLimbsPer256, xq::bn::MontKernel::kMulx, false>)      \
        ->Name("BM_MontMulMulx/" #bits);                                                        \
    BENCHMARK(BM_Montgomery<bits / 256 * kLimbsPer256, xq::bn::MontKernel::kPortable, true>)   \
        ->Name("BM_MontSqrPortable/" #bits);                                                    \
    BENCHMARK(BM_Montgomery<bits / 256 * kLimbsPer256, xq::bn::MontKernel::kMulx, true>)       \
        ->Name("BM_MontSqrMulx/" #bits);
XQ_BENCH_MONT(256)
XQ_BENCH_MONT(512)
XQ_BENCH_MONT(1024)
XQ_BENCH_MONT(2048)
#undef XQ_BENCH_MONT

BENCHMARK(BM_XqModExp)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSslModExpMont)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nBnModExp vs BN_mod_exp_mont, OpenSSL time / XQ32 time (above 1: XQ32 faster)\n");
    for (const char *bits : {"512", "1024", "2048"}) {
        const double xq = reporter.Get(std::string("BM_XqModExp/") + bits);
        const double ossl = reporter.Get(std::string("BM_OpenSslModExpMont/") + bits);
        if (xq > 0 && ossl > 0)
            std::printf("  %4s bits: %10.1f us vs %10.1f us  ratio %.2f\n", bits, xq, ossl,
                        ossl / xq);
    }
    benchmark::Shutdown();
    return 0;
}
