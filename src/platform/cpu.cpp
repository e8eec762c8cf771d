#include "cpu.h"

#include <atomic>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace xq::cpu {
namespace {

// Set in the word once it holds the answer, so that a processor with none
// of the features is not asked again.
constexpr std::uint32_t kKnown = 1u << 31;

// The write-once feature word.  Racing first calls compute the same value,
// so relaxed ordering is enough.
std::atomic<std::uint32_t> featureWord{0};

#if defined(__i386__) || defined(__x86_64__)
std::uint64_t ReadXcr0() noexcept {
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

std::uint32_t Detect() noexcept {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return 0;
    __cpuid_count(1, 0, a, b, c, d);
    const bool ssse3 = (c >> 9) & 1, sse41 = (c >> 19) & 1;
    const bool osxsave = (c >> 27) & 1, avx = (c >> 28) & 1;
    unsigned b7 = 0, c7 = 0, d7 = 0;
    __cpuid_count(7, 0, a, b7, c7, d7);
    const bool avx2 = (b7 >> 5) & 1, bmi2 = (b7 >> 8) & 1, avx512f = (b7 >> 16) & 1;
    const bool adx = (b7 >> 19) & 1, ifma = (b7 >> 21) & 1, sha = (b7 >> 29) & 1;
    const bool avx512vl = (b7 >> 31) & 1;

    // XCR0: bit 1 SSE, 2 AVX (YMM upper halves), 5..7 opmask and ZMM state.
    const std::uint64_t xcr0 = osxsave ? ReadXcr0() : 0;
    const bool osYmm = (xcr0 & 0x6) == 0x6;
    const bool osZmm = (xcr0 & 0xE6) == 0xE6;

    std::uint32_t word = 0;
    if (sha && ssse3 && sse41) word |= kSha;
    if (bmi2 && adx) word |= kBmi2Adx;
    if (avx && avx2 && osYmm) word |= kAvx2;
    if (avx512f && avx512vl && ifma && osZmm) word |= kAvx512Ifma;
    return word;
}
#else
std::uint32_t Detect() noexcept { return 0; }
#endif

}  // namespace

std::uint32_t Features() noexcept {
    std::uint32_t word = featureWord.load(std::memory_order_relaxed);
    if (!(word & kKnown)) {
        word = Detect() | kKnown;
        featureWord.store(word, std::memory_order_relaxed);
    }
    return word & ~kKnown;
}

}  // namespace xq::cpu
