// Side-by-side contests between XQ32 and OpenSSL for the summary table of
// `make bench`.  A contest is one operation done by both libraries on the
// same input.  Before any timing both sides run once and their outputs must
// be equal.  The two are then timed in batches, interleaved: each repetition
// times one batch of each, the order alternating between repetitions, and
// the figure reported is the median over the repetitions of the per-
// repetition ratio OpenSSL time / XQ32 time, so that one noisy moment on a
// shared machine cannot decide it.  Times are the thread's CPU time.
#ifndef XQ32_BENCH_RATIOS_CONTEST_H
#define XQ32_BENCH_RATIOS_CONTEST_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ratios {

using Bytes = std::vector<std::uint8_t>;

struct Contest {
    std::string name;
    // One operation each; `out` receives the result compared before timing.
    std::function<void(Bytes &out)> xq;
    std::function<void(Bytes &out)> openssl;
};

// The rows of the table, one function per family of algorithms.
void AddSymmetric(std::vector<Contest> &contests);
void AddRsa(std::vector<Contest> &contests);

// A deterministic test pattern of `size` bytes.
Bytes Pattern(std::size_t size, std::uint8_t salt);

}  // namespace ratios

#endif  // XQ32_BENCH_RATIOS_CONTEST_H
