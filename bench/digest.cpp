// Throughput of SHA-1, MD5 and RIPEMD-160 through the digest interface,
// next to OpenSSL's EVP digests (a reused EVP_MD_CTX) on the same data in
// the same run.  After
// the table, prints OpenSSL's CPU time divided by ours for each hash and size
// (above 1: XQ32 is faster).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <xq32.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Hash {
    const char *name;
    std::uint32_t id;
};
constexpr Hash kHashes[] = {{"SHA1", XQ_DIGEST_SHA1},
                            {"MD5", XQ_DIGEST_MD5},
                            {"RIPEMD160", XQ_DIGEST_RIPEMD160}};
constexpr std::size_t kSizes[] = {64, 1024, 16384, 65536};

const std::vector<std::uint8_t> &Data() {
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> d(65536);
        for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i * 131 + 7);
        return d;
    }();
    return data;
}

EVP_MD *Fetch(const char *name) {
    EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
    if (md == nullptr) {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        md = EVP_MD_fetch(nullptr, name, nullptr);
    }
    return md;
}

void Xq(benchmark::State &state, std::uint32_t id, std::size_t size) {
    const auto &data = Data();
    std::uint8_t out[XQ_DIGEST_MAX_OUT];
    std::uint32_t outLen = 0;
    for (auto _ : state) {
        XQ_DigestBlock(out, &outLen, data.data(), static_cast<std::uint32_t>(size), id);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// OpenSSL's fastest public path: the digest fetched once and one EVP_MD_CTX
// reused for every message.
void OpenSsl(benchmark::State &state, const char *name, std::size_t size) {
    const auto &data = Data();
    EVP_MD *md = Fetch(name);
    if (md == nullptr) {
        state.SkipWithError("OpenSSL has no such digest");
        return;
    }
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLen = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex2(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, data.data(), size);
        EVP_DigestFinal_ex(ctx, out, &outLen);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
}

// Console output as usual, plus the CPU time per iteration of every run kept
// for the ratio summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            // With --benchmark_repetitions the median stands for the runs.
            if (run.error_occurred ||
                (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            times_[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Summary() const {
        std::printf("\nOpenSSL time / XQ32 time (above 1: XQ32 faster)\n");
        for (const Hash &h : kHashes) {
            for (std::size_t size : kSizes) {
                const std::string suffix = std::string(h.name) + "/" + std::to_string(size);
                const auto ours = times_.find("XQ32/" + suffix);
                const auto theirs = times_.find("OpenSSL/" + suffix);
                if (ours == times_.end() || theirs == times_.end()) continue;
                std::printf("  %-10s %6zu bytes  %.2f\n", h.name, size,
                            theirs->second / ours->second);
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char **argv) {
    for (const Hash &h : kHashes) {
        for (std::size_t size : kSizes) {
            const std::string suffix = std::string(h.name) + "/" + std::to_string(size);
            benchmark::RegisterBenchmark(("XQ32/" + suffix).c_str(), Xq, h.id, size);
            benchmark::RegisterBenchmark(("OpenSSL/" + suffix).c_str(), OpenSsl, h.name, size);
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Summary();
    benchmark::Shutdown();
    return 0;
}
