// The RSA operation of XQ32 next to OpenSSL's fastest public paths on the
// same key and input, at 1024 and 2048 bits:
//  - private, layout 1410 (Chinese remainder method) against
//    RSA_private_decrypt with RSA_NO_PADDING (OpenSSL's CRT, with its
//    default blinding);
//  - private, layout 514 (one full-width exponentiation with d) against
//    BN_mod_exp_mont_consttime with d and a prepared Montgomery context;
//  - public (e = 65537) against RSA_public_encrypt with RSA_NO_PADDING.
// Both sides' outputs are checked equal before timing.  Run with
// repetitions (seven by default) and random interleaving, so that the two
// contenders alternate; the summary gives, per operation, the median over
// the repetitions of OpenSSL time / XQ32 time (above 1: XQ32 faster).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <xq32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Key {
    RSA *rsa = nullptr;
    BN_MONT_CTX *mont = nullptr;
    BN_CTX *ctx = nullptr;
    Bytes input;  // modulus length, below n
    Bytes record514 = Bytes(514, 0), record1410 = Bytes(1410, 0), pub = Bytes(514, 0);
};

void Put(const BIGNUM *bn, Bytes &record, std::size_t offset, std::size_t width) {
    BN_bn2binpad(bn, record.data() + offset, static_cast<int>(width));
}

Key &KeyOf(int bits) {
    static std::map<int, Key> keys;
    Key &k = keys[bits];
    if (k.rsa != nullptr) return k;
    EVP_PKEY *pkey = EVP_RSA_gen(static_cast<unsigned>(bits));
    k.rsa = EVP_PKEY_get1_RSA(pkey);
    EVP_PKEY_free(pkey);
    const BIGNUM *n, *e, *d, *p, *q, *dp, *dq, *qinv;
    RSA_get0_key(k.rsa, &n, &e, &d);
    RSA_get0_factors(k.rsa, &p, &q);
    RSA_get0_crt_params(k.rsa, &dp, &dq, &qinv);
    for (Bytes *r : {&k.record514, &k.record1410, &k.pub}) {
        (*r)[0] = static_cast<std::uint8_t>(bits >> 8);
        (*r)[1] = static_cast<std::uint8_t>(bits);
        Put(n, *r, 2, 256);
    }
    Put(e, k.pub, 258, 256);
    Put(d, k.record514, 258, 256);
    Put(e, k.record1410, 258, 256);
    Put(d, k.record1410, 514, 256);
    Put(p, k.record1410, 770, 128);
    Put(q, k.record1410, 898, 128);
    Put(dp, k.record1410, 1026, 128);
    Put(dq, k.record1410, 1154, 128);
    Put(qinv, k.record1410, 1282, 128);
    k.input.resize(static_cast<std::size_t>(bits / 8));
    RAND_bytes(k.input.data(), static_cast<int>(k.input.size()));
    k.input[0] &= 0x3F;  // below n, whose top bit is set
    k.ctx = BN_CTX_new();
    k.mont = BN_MONT_CTX_new();
    BN_MONT_CTX_set(k.mont, n, k.ctx);
    return k;
}

enum class Op { kPrivate1410, kPrivate514, kPublic };

Bytes RunXq(Key &k, Op op) {
    std::uint8_t out[256];
    std::uint32_t outLen = 0;
    const auto inLen = static_cast<std::uint32_t>(k.input.size());
    std::uint32_t status;
    if (op == Op::kPublic) {
        status = XQ_RSAEncrypt(out, &outLen, k.input.data(), inLen, k.pub.data(), 514);
    } else {
        const Bytes &record = op == Op::kPrivate514 ? k.record514 : k.record1410;
        status = XQ_RSADecrypt(out, &outLen, k.input.data(), inLen, record.data(),
                               static_cast<std::uint32_t>(record.size()));
    }
    if (status != XQ_OK) return {};
    return Bytes(out + 256 - k.input.size(), out + 256);
}

Bytes RunOpenSsl(Key &k, Op op, BIGNUM *x, BIGNUM *r) {
    Bytes out(k.input.size());
    const int len = static_cast<int>(k.input.size());
    int done = -1;
    if (op == Op::kPublic) {
        done = RSA_public_encrypt(len, k.input.data(), out.data(), k.rsa, RSA_NO_PADDING);
    } else if (op == Op::kPrivate1410) {
        done = RSA_private_decrypt(len, k.input.data(), out.data(), k.rsa, RSA_NO_PADDING);
    } else {
        const BIGNUM *n, *e, *d;
        RSA_get0_key(k.rsa, &n, &e, &d);
        if (BN_mod_exp_mont_consttime(r, x, d, n, k.ctx, k.mont) == 1)
            done = BN_bn2binpad(r, out.data(), len);
    }
    if (done != len) return {};
    return out;
}

void Xq(benchmark::State &state, Op op) {
    Key &k = KeyOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Bytes out = RunXq(k, op);
        benchmark::DoNotOptimize(out.data());
    }
}

void OpenSsl(benchmark::State &state, Op op) {
    Key &k = KeyOf(static_cast<int>(state.range(0)));
    BIGNUM *x = BN_bin2bn(k.input.data(), static_cast<int>(k.input.size()), nullptr);
    BIGNUM *r = BN_new();
    const Bytes mine = RunXq(k, op);
    if (mine.empty() || RunOpenSsl(k, op, x, r) != mine) state.SkipWithError("results differ");
    for (auto _ : state) {
        Bytes out = RunOpenSsl(k, op, x, r);
        benchmark::DoNotOptimize(out.data());
    }
    BN_free(x);
    BN_free(r);
}

#define XQ_RSA_BENCH(name, op)                                                           \
    BENCHMARK_CAPTURE(Xq, name, op)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(OpenSsl, name, op)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
XQ_RSA_BENCH(private1410, Op::kPrivate1410)
XQ_RSA_BENCH(private514, Op::kPrivate514)
XQ_RSA_BENCH(public, Op::kPublic)
#undef XQ_RSA_BENCH

// Keeps every repetition's CPU time per iteration, in run order, for the
// median of per-repetition ratios.
class RepetitionReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name + "/" + run.run_name.args].push_back(
                    run.GetAdjustedCPUTime());
    }
    std::map<std::string, std::vector<double>> times;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<char *> args(argv, argv + argc);
    char reps[] = "--benchmark_repetitions=7";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char minTime[] = "--benchmark_min_time=0.2";
    bool named = false;
    for (int i = 1; i < argc; ++i) named |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    if (!named) args.insert(args.begin() + 1, {reps, interleave, minTime});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRSA, OpenSSL time / XQ32 time, median over repetitions (above 1: XQ32 faster):\n");
    for (const char *name : {"private1410", "private514", "public"}) {
        for (int bits : {1024, 2048}) {
            const std::string suffix = std::string(name) + "/" + std::to_string(bits);
            const auto xq = reporter.times.find("Xq/" + suffix);
            const auto ossl = reporter.times.find("OpenSsl/" + suffix);
            if (xq == reporter.times.end() || ossl == reporter.times.end()) continue;
            const std::size_t n = std::min(xq->second.size(), ossl->second.size());
            std::vector<double> ratios;
            for (std::size_t i = 0; i < n; ++i) ratios.push_back(ossl->second[i] / xq->second[i]);
            std::printf("  %-12s %4d bits: %9.1f us vs %9.1f us  ratio %.2f (%zu repetitions, %.2f..%.2f)\n",
                        name, bits, Median(xq->second), Median(ossl->second), Median(ratios), n,
                        *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()));
        }
    }
    benchmark::Shutdown();
    return 0;
}
