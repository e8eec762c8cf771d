// The summary of `make bench`: every operation XQ32 and OpenSSL both offer,
// timed side by side (contest.h), one table of median ratios with the
// processor's features printed above it.
//
//   bench_ratios [--reps N] [--batch-ms M] [NAME-SUBSTRING...]
#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "contest.h"
#include "platform/cpu.h"

namespace ratios {

Bytes Pattern(std::size_t size, std::uint8_t salt) {
    Bytes b(size);
    std::uint32_t x = 0x9E3779B9u ^ salt;
    for (auto &v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<std::uint8_t>(x >> 24);
    }
    return b;
}

}  // namespace ratios

namespace {

using ratios::Bytes;
using ratios::Contest;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double TimeBatch(const std::function<void(Bytes &)> &op, Bytes &out, long count) {
    const double start = CpuSeconds();
    for (long i = 0; i < count; ++i) op(out);
    return CpuSeconds() - start;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The processor's name and the flags that decide XQ32's and OpenSSL's paths.
void PrintProcessor() {
    std::ifstream info("/proc/cpuinfo");
    std::string line, model, flags;
    while (std::getline(info, line)) {
        if (model.empty() && line.rfind("model name", 0) == 0) model = line.substr(line.find(':') + 2);
        if (flags.empty() && line.rfind("flags", 0) == 0) flags = line.substr(line.find(':') + 2);
    }
    std::set<std::string> have;
    std::istringstream words(flags);
    for (std::string w; words >> w;) have.insert(w);
    std::printf("CPU: %s\nflags:", model.empty() ? "unknown" : model.c_str());
    for (const char *f : {"sse4_1", "ssse3", "sha_ni", "bmi2", "adx", "avx2", "avx512f",
                          "avx512vl", "avx512ifma"})
        if (have.count(f)) std::printf(" %s", f);
    const std::uint32_t x = xq::cpu::Features();
    std::printf("\nXQ32 fast paths available: %s%s%s%s\n", x & xq::cpu::kSha ? "sha-ni " : "",
                x & xq::cpu::kBmi2Adx ? "mulx-adx " : "", x & xq::cpu::kAvx2 ? "avx2 " : "",
                x & xq::cpu::kAvx512Ifma ? "avx512-ifma" : "");
    std::printf("OpenSSL: %s\n\n", OpenSSL_version(OPENSSL_VERSION));
}

}  // namespace

int main(int argc, char **argv) {
    int reps = 9;
    double batchSeconds = 0.02;
    std::vector<std::string> filters;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--batch-ms") && i + 1 < argc) {
            batchSeconds = std::max(1.0, std::atof(argv[++i])) / 1000;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: %s [--reps N] [--batch-ms M] [NAME-SUBSTRING...]\n",
                         argv[0]);
            return 2;
        } else {
            filters.emplace_back(argv[i]);
        }
    }

    std::vector<Contest> contests;
    ratios::AddSymmetric(contests);
    ratios::AddRsa(contests);

    PrintProcessor();
    std::printf("%-30s %12s %12s %8s  %s\n", "operation", "XQ32", "OpenSSL", "ratio",
                "(OpenSSL/XQ32, median of per-repetition ratios; min..max)");
    int failures = 0;
    for (const Contest &c : contests) {
        if (!filters.empty() &&
            std::none_of(filters.begin(), filters.end(),
                         [&](const std::string &f) { return c.name.find(f) != std::string::npos; }))
            continue;
        Bytes a, b;
        c.xq(a);
        c.openssl(b);
        if (a != b) {
            std::printf("%-30s outputs differ: not timed\n", c.name.c_str());
            ++failures;
            continue;
        }
        // Batch size from a first measurement of XQ32, so that one batch
        // takes about batchSeconds; both sides run the same count.
        long count = 1;
        for (;;) {
            const double t = TimeBatch(c.xq, a, count);
            if (t >= batchSeconds / 4 || count > (1L << 28)) {
                count = std::max(1L, static_cast<long>(static_cast<double>(count) * batchSeconds /
                                                       std::max(t, 1e-9)));
                break;
            }
            count *= 4;
        }
        TimeBatch(c.openssl, b, count);  // warm the other side's caches too
        std::vector<double> ratio, tx, to;
        for (int r = 0; r < reps; ++r) {
            double x, o;
            if (r % 2 == 0) {
                x = TimeBatch(c.xq, a, count);
                o = TimeBatch(c.openssl, b, count);
            } else {
                o = TimeBatch(c.openssl, b, count);
                x = TimeBatch(c.xq, a, count);
            }
            tx.push_back(x / static_cast<double>(count));
            to.push_back(o / static_cast<double>(count));
            ratio.push_back(o / x);
        }
        auto show = [](double seconds) {
            char buf[32];
            if (seconds >= 1e-3)
                std::snprintf(buf, sizeof buf, "%.3f ms", seconds * 1e3);
            else if (seconds >= 1e-6)
                std::snprintf(buf, sizeof buf, "%.2f us", seconds * 1e6);
            else
                std::snprintf(buf, sizeof buf, "%.1f ns", seconds * 1e9);
            return std::string(buf);
        };
        std::printf("%-30s %12s %12s %8.2f  %.2f..%.2f\n", c.name.c_str(),
                    show(Median(tx)).c_str(), show(Median(to)).c_str(), Median(ratio),
                    *std::min_element(ratio.begin(), ratio.end()),
                    *std::max_element(ratio.begin(), ratio.end()));
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
