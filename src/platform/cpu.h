// The processor's optional instruction sets, as the library's fast paths need
// them.  One feature word per process, written once on first use from CPUID
// and XGETBV (the operating system's consent to save the wider registers)
// and only read after that.  It is the library's one piece of global mutable
// state: asking CPUID on every call costs microseconds under virtualisation,
// and the load-time alternatives (ifunc, target_clones,
// __builtin_cpu_supports) run code when the library is loaded, and ifunc
// does not exist for DLLs.
//
// Every fast path keeps a portable twin; the kernel is an internal parameter
// of the operations that have several, so tests run each one directly.
#ifndef XQ32_SRC_PLATFORM_CPU_H
#define XQ32_SRC_PLATFORM_CPU_H

#include <cstdint>

namespace xq::cpu {

enum Feature : std::uint32_t {
    kSha = 1u << 0,         // SHA-NI (SHA1RNDS4, SHA1MSG1/2, SHA1NEXTE) with SSSE3/SSE4.1
    kBmi2Adx = 1u << 1,     // MULX with ADCX/ADOX
    kAvx2 = 1u << 2,        // AVX2 with the OS saving the YMM registers
    kAvx512Ifma = 1u << 3,  // AVX-512 F, VL and IFMA with the OS saving ZMM and mask registers
};

// The feature bits of this processor (a combination of Feature).
std::uint32_t Features() noexcept;

inline bool Has(Feature feature) noexcept { return (Features() & feature) == feature; }

}  // namespace xq::cpu

#endif  // XQ32_SRC_PLATFORM_CPU_H
