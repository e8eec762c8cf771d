// Internal helpers shared by every subsystem: status codes come from the
// public header; this adds the wipe primitive, the RAII wiper, the progress
// hook and the alias helper for exports that share one function.
#ifndef XQ32_SRC_FRAME_FRAME_H
#define XQ32_SRC_FRAME_FRAME_H

#include <xq32.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace xq {

// Overwrites n bytes at p with zeros.  The stores are ordinary word-wide
// ones (memset), followed by an empty assembler statement that takes p and
// clobbers memory: the compiler must assume it reads the n bytes, so it
// cannot drop the stores as dead even when p is about to go out of scope.
// Above 64 bytes the length is hidden from the compiler as well: it would
// expand a known length inline as a string store (rep stos), whose start-up
// costs several times what the C library's vector memset takes for the
// contexts and states wiped here.
inline void Wipe(void *p, std::size_t n) noexcept {
    if (!(__builtin_constant_p(n) && n <= 64)) __asm__("" : "+r"(n));
    std::memset(p, 0, n);
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

// Stack scrubbing.  The wipes above clear the holders a function names; what
// the compiler keeps in spill slots, saved registers and argument areas of
// the secret-handling code is out of their reach.  A secret-handling export
// therefore ends as `return ScrubStack(kScrub..., xq::Work(...));`: the work
// has returned when ScrubStack runs, and ScrubStack zeroes `bytes` bytes of
// stack just below the export's frame, where the work's frames lay, and
// hands back `status`.  It is never inlined and the zeroing sits behind a
// compiler barrier, so neither can be dropped.  The depths are the deepest
// stack each family's exports use on that build, measured by
// tests/stackscan (which fails when the work outgrows them), rounded up;
// 32-bit frames differ from 64-bit ones.
std::uint32_t ScrubStack(std::size_t bytes, std::uint32_t status) noexcept;

// Measured deepest use below the export (32-bit / 64-bit), each rounded up
// by about a quarter: digests 796 / 672, ciphers 1032 / 1144, MACs 864 /
// 844, RSA and key blobs 17808 / 19448 bytes (a 2048-bit key); RSA key
// generation 25360 / 25856 (2048 bits), ISO/IEC 9796 signing 20688 /
// 21736, SignFinal 20784 / 21864, SealInit 18016 / 15760, OpenInit 19728 /
// 19848, DSA key generation and signing 18720 / 18424, DSA parameters with
// a key 27840 / 25344 (p of 2048 bits), Diffie-Hellman 17104 / 16760 (all
// with 2048-bit numbers).  docs/security.md says how to measure them again.
#if UINTPTR_MAX == 0xFFFFFFFFu
inline constexpr std::size_t kScrubDigest = 1024;
inline constexpr std::size_t kScrubCipher = 1536;
inline constexpr std::size_t kScrubMac = 1280;
inline constexpr std::size_t kScrubRsa = 22528;
inline constexpr std::size_t kScrubRsaKeyGen = 31744;
inline constexpr std::size_t kScrubIso9796 = 26112;
inline constexpr std::size_t kScrubSign = 26112;
inline constexpr std::size_t kScrubSeal = 22528;
inline constexpr std::size_t kScrubOpen = 25088;
inline constexpr std::size_t kScrubDsa = 23552;
inline constexpr std::size_t kScrubDsaParamsKeyGen = 35328;
inline constexpr std::size_t kScrubDh = 21504;
#else
inline constexpr std::size_t kScrubDigest = 1024;
inline constexpr std::size_t kScrubCipher = 1536;
inline constexpr std::size_t kScrubMac = 1280;
inline constexpr std::size_t kScrubRsa = 24576;
inline constexpr std::size_t kScrubRsaKeyGen = 33792;
inline constexpr std::size_t kScrubIso9796 = 27648;
inline constexpr std::size_t kScrubSign = 27648;
inline constexpr std::size_t kScrubSeal = 23040;
inline constexpr std::size_t kScrubOpen = 25088;
inline constexpr std::size_t kScrubDsa = 24064;
inline constexpr std::size_t kScrubDsaParamsKeyGen = 35328;
inline constexpr std::size_t kScrubDh = 22016;
#endif

template <class T>
inline void WipeObject(T &object) noexcept {
    Wipe(&object, sizeof object);
}

// Tag for a Wiped holder whose first use clears it whole (a context handed
// straight to an Init that starts by filling it with zeros), so that the
// holder does not clear it first as well.
struct ClearedByFirstUse {};
inline constexpr ClearedByFirstUse kClearedByFirstUse{};

// Holds a value on the stack and wipes it on every path out of the scope.
// Use for working numbers, derived keys and key schedules.  It starts
// zeroed, or with kClearedByFirstUse as it is until its first use.
template <class T>
class Wiped {
public:
    Wiped() noexcept { Wipe(&value_, sizeof value_); }
    explicit Wiped(ClearedByFirstUse) noexcept {}
    Wiped(const Wiped &) = delete;
    Wiped &operator=(const Wiped &) = delete;
    ~Wiped() { Wipe(&value_, sizeof value_); }

    T &operator*() noexcept { return value_; }
    T *operator->() noexcept { return &value_; }
    T *get() noexcept { return &value_; }

private:
    T value_;
};

// A caller's context of `Size` bytes as the library lays it out: the fields
// of `Layout` first, the rest of the block reserved.  An object of the
// derived type has exactly the public size, so internal callers can hold one
// directly and Init can clear the whole block.  `Layout` is trivial, so no
// reserved byte lands in its tail padding.
template <class Layout, std::size_t Size>
struct CallerBlock : Layout {
    static_assert(sizeof(Layout) <= Size);
    std::uint8_t reserved[Size - sizeof(Layout)];
};

// XQ_GetVersion: writes the major and minor version, the two bytes 1, 20.
std::uint32_t GetVersion(std::uint8_t version[2]) noexcept;

// XQ_Wheelie: prints the next frame of the console spinner and a backspace;
// *counter (0..8) counts the frames, wrapping from 8 to 0.
std::uint32_t Wheelie(std::uint32_t *counter) noexcept;

// Progress hook of the prime searches: with a callback, flush standard
// output and then call it with its argument (the result is ignored); with a
// null callback, do nothing at all.
void Progress(XQ_PROGRESS callback, void *arg) noexcept;

// Little helpers for byte order at the boundary.
inline std::uint32_t LoadBE32(const std::uint8_t *p) noexcept {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
           (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}
inline std::uint32_t LoadLE32(const std::uint8_t *p) noexcept {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}
inline void StoreBE32(std::uint8_t *p, std::uint32_t v) noexcept {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
inline void StoreLE32(std::uint8_t *p, std::uint32_t v) noexcept {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace xq

// Defines the export `second` as a second name of the export `target`: one
// function, two names.  `params` is the parenthesised list of parameter types.
// On 32-bit Windows the symbols carry the __stdcall suffix @N, N being four
// bytes for each (32-bit) argument, so the alias names the target as
// "target@N"; the DLL's module-definition file maps both export names to
// that one function.  Nothing in the library throws, and PE has no symbol
// interposition, so GCC knows the target cannot throw; the alias says so too.
#if defined(_WIN32) && !defined(_WIN64)
#define XQ_STDCALL_BYTES_(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, bytes, ...) #bytes
#define XQ_STDCALL_BYTES(...) \
    XQ_STDCALL_BYTES_(__VA_ARGS__, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4, )
#define XQ_EXPORT_ALIAS(second, target, params)                                 \
    extern "C" XQ_API uint32_t XQ_CALL second params                            \
        __attribute__((alias(#target "@" XQ_STDCALL_BYTES params), nothrow));
#else
#define XQ_EXPORT_ALIAS(second, target, params)                                 \
    extern "C" XQ_API uint32_t XQ_CALL second params                            \
        __attribute__((alias(#target)));
#endif

#endif  // XQ32_SRC_FRAME_FRAME_H
