// HMAC-SHA1 (MAC 427) and MDC-2 (digest 321) throughput next to OpenSSL in
// the same run, HMAC through a fetched EVP_MAC keyed per message.  OpenSSL's MDC2 comes from the legacy provider; builds made
// without it get an MDC-2 written on OpenSSL's own DES primitives instead
// (the same two key schedules and two block encryptions per block).  A
// summary with the XQ32 / OpenSSL ratio follows the table.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <xq32.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Message(std::size_t n) {
    std::vector<std::uint8_t> m(n);
    for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return m;
}

const std::uint8_t kKey[20] = {0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b,
                               0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b};

void XqHmacSha1(benchmark::State &state) {
    const auto m = Message(static_cast<std::size_t>(state.range(0)));
    std::uint8_t out[20];
    for (auto _ : state) {
        std::uint32_t outLen = 0;
        XQ_MacBlock(out, &outLen, m.data(), static_cast<std::uint32_t>(m.size()), kKey, 20,
                    nullptr, 0, XQ_HMAC_SHA1);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// OpenSSL's fastest public path for the same work as XQ_MacBlock: the HMAC
// EVP_MAC fetched once, its context made once with the digest set, then
// keyed anew for every message (EVP_MAC_init with the key and no
// parameters, so no digest is fetched again).
void OpenSslHmacSha1(benchmark::State &state) {
    const auto m = Message(static_cast<std::size_t>(state.range(0)));
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX *ctx = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end()};
    if (ctx == nullptr || EVP_MAC_CTX_set_params(ctx, params) != 1) {
        state.SkipWithError("OpenSSL has no HMAC-SHA1");
        EVP_MAC_CTX_free(ctx);
        EVP_MAC_free(mac);
        return;
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        std::size_t outLen = 0;
        EVP_MAC_init(ctx, kKey, sizeof kKey, nullptr);
        EVP_MAC_update(ctx, m.data(), m.size());
        EVP_MAC_final(ctx, out, &outLen, sizeof out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
}

void XqMdc2(benchmark::State &state) {
    const auto m = Message(static_cast<std::size_t>(state.range(0)));
    std::uint8_t out[16];
    for (auto _ : state) {
        std::uint32_t outLen = 0;
        XQ_DigestBlockParams(out, &outLen, m.data(), static_cast<std::uint32_t>(m.size()),
                             nullptr, nullptr, 0, 2, XQ_DIGEST_MDC2);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

EVP_MD *g_mdc2 = nullptr;  // set up in main before any benchmark runs

void OpenSslMdc2(benchmark::State &state) {
    const auto m = Message(static_cast<std::size_t>(state.range(0)));
    unsigned char out[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        unsigned int outLen = 0;
        EVP_Digest(m.data(), m.size(), out, &outLen, g_mdc2, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// MDC-2 (ISO/IEC 10118-2, zero padding of a partial block) on OpenSSL's DES.
void OpenSslDesMdc2(const std::uint8_t *in, std::size_t n, unsigned char out[16]) {
    DES_cblock a, b;
    std::memset(a, 0x52, 8);
    std::memset(b, 0x25, 8);
    DES_key_schedule ks;
    auto step = [&](const unsigned char *x) {
        DES_cblock ea, eb, blk;
        std::memcpy(blk, x, 8);
        a[0] = static_cast<unsigned char>((a[0] & 0x9f) | 0x40);
        b[0] = static_cast<unsigned char>((b[0] & 0x9f) | 0x20);
        DES_set_key_unchecked(&a, &ks);
        DES_ecb_encrypt(&blk, &ea, &ks, DES_ENCRYPT);
        DES_set_key_unchecked(&b, &ks);
        DES_ecb_encrypt(&blk, &eb, &ks, DES_ENCRYPT);
        for (int i = 0; i < 8; ++i) {
            ea[i] ^= x[i];
            eb[i] ^= x[i];
        }
        std::memcpy(a, ea, 4);
        std::memcpy(a + 4, eb + 4, 4);
        std::memcpy(b, eb, 4);
        std::memcpy(b + 4, ea + 4, 4);
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) step(in + i);
    if (i < n) {
        unsigned char last[8] = {};
        std::memcpy(last, in + i, n - i);
        step(last);
    }
    std::memcpy(out, a, 8);
    std::memcpy(out + 8, b, 8);
}

void OpenSslDesMdc2Bench(benchmark::State &state) {
    const auto m = Message(static_cast<std::size_t>(state.range(0)));
    unsigned char out[16];
    for (auto _ : state) {
        OpenSslDesMdc2(m.data(), m.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Keeps bytes per second of every run for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rate;
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // With --benchmark_repetitions the median stands for the runs.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            const auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rate[r.run_name.str()] = it->second.value;
        }
    }
};

}  // namespace

int main(int argc, char **argv) {
    OSSL_PROVIDER *legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER *deflt = OSSL_PROVIDER_load(nullptr, "default");
    g_mdc2 = EVP_MD_fetch(nullptr, "MDC2", "provider=legacy");

    const std::vector<std::int64_t> sizes = {64, 1024, 16384, 65536};
    for (std::int64_t n : sizes) {
        benchmark::RegisterBenchmark("xq/hmac-sha1", XqHmacSha1)->Arg(n);
        benchmark::RegisterBenchmark("openssl/hmac-sha1", OpenSslHmacSha1)->Arg(n);
        benchmark::RegisterBenchmark("xq/mdc2", XqMdc2)->Arg(n);
        if (g_mdc2 != nullptr)
            benchmark::RegisterBenchmark("openssl/mdc2", OpenSslMdc2)->Arg(n);
        else
            benchmark::RegisterBenchmark("openssl/mdc2", OpenSslDesMdc2Bench)->Arg(n);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nXQ32 / OpenSSL throughput (above 1: XQ32 faster)%s\n",
                g_mdc2 == nullptr ? "; OpenSSL has no MDC2 here, its side is MDC-2 on "
                                    "OpenSSL's DES_ecb_encrypt"
                                  : "");
    for (const char *alg : {"hmac-sha1", "mdc2"}) {
        for (std::int64_t n : sizes) {
            const std::string suffix = "/" + std::to_string(n);
            const auto ours = reporter.rate.find(std::string("xq/") + alg + suffix);
            const auto theirs = reporter.rate.find(std::string("openssl/") + alg + suffix);
            if (ours == reporter.rate.end() || theirs == reporter.rate.end()) continue;
            std::printf("  %-10s %6lld bytes: %8.1f MB/s vs %8.1f MB/s, ratio %.2f\n", alg,
                        static_cast<long long>(n), ours->second / 1e6, theirs->second / 1e6,
                        ours->second / theirs->second);
        }
    }
    EVP_MD_free(g_mdc2);
    if (legacy != nullptr) OSSL_PROVIDER_unload(legacy);
    if (deflt != nullptr) OSSL_PROVIDER_unload(deflt);
    benchmark::Shutdown();
    return 0;
}
