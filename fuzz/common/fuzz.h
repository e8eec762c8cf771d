// Shared pieces of the fuzz targets: reading the fuzzer's input, checks that
// stop the run with a message (libFuzzer then keeps the input), buffers of
// exact size so that ASan sees any byte read or written past their end, and
// damage to a caller-owned context between calls.
//
// A target is one file, fuzz/fuzz_<family>.cpp, with LLVMFuzzerTestOneInput
// (and LLVMFuzzerInitialize when it needs OpenSSL's providers or fixed
// keys).  It reads its whole input through a FuzzedDataProvider, drives the
// XQ_ exports, and compares every result with a model: OpenSSL where it has
// the algorithm, the library's own one-shot form where it has not.
#ifndef XQ32_FUZZ_COMMON_FUZZ_H
#define XQ32_FUZZ_COMMON_FUZZ_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>


namespace xqfuzz {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] inline void Fail(const char *file, int line, const std::string &what) {
    std::fprintf(stderr, "%s:%d: model check failed: %s\n", file, line, what.c_str());
    std::abort();
}

inline std::string Hex(const std::uint8_t *p, std::size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(kDigits[p[i] >> 4]);
        s.push_back(kDigits[p[i] & 15]);
    }
    return s;
}
inline std::string Hex(const Bytes &b) { return Hex(b.data(), b.size()); }

}  // namespace xqfuzz

#define XQ_FUZZ_CHECK(cond)                                                    \
    do {                                                                       \
        if (!(cond)) ::xqfuzz::Fail(__FILE__, __LINE__, #cond);                \
    } while (0)

// Equality of two numbers or two byte strings, both printed on failure.
#define XQ_FUZZ_EQ(a, b)                                                       \
    do {                                                                       \
        const auto &xq_fuzz_a = (a);                                           \
        const auto &xq_fuzz_b = (b);                                           \
        if (!(xq_fuzz_a == xq_fuzz_b))                                         \
            ::xqfuzz::Fail(__FILE__, __LINE__,                                 \
                           std::string(#a " == " #b ": ") +                    \
                               ::xqfuzz::Show(xq_fuzz_a) + " vs " +            \
                               ::xqfuzz::Show(xq_fuzz_b));                     \
    } while (0)

namespace xqfuzz {

inline std::string Show(const Bytes &b) { return Hex(b); }
template <class T>
std::string Show(const T &v) {
    return std::to_string(v);
}

// The length of a big-endian number without its leading zero bytes.
inline std::uint32_t SignificantLength(const Bytes &number) {
    std::size_t skip = 0;
    while (skip < number.size() && number[skip] == 0) ++skip;
    return static_cast<std::uint32_t>(number.size() - skip);
}

// A byte string of 0 to max bytes from the front of the input.
inline Bytes TakeBytes(FuzzedDataProvider &in, std::size_t max) {
    return in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, max));
}

// Exactly n bytes (zeros once the input runs out).
inline Bytes TakeExactly(FuzzedDataProvider &in, std::size_t n) {
    Bytes b = in.ConsumeBytes<std::uint8_t>(n);
    b.resize(n, 0);
    return b;
}

// True about once in n draws.
inline bool OneIn(FuzzedDataProvider &in, unsigned n) {
    return in.ConsumeIntegralInRange<unsigned>(0, n - 1) == 0;
}

// One of the listed identifiers, or now and then any 32-bit value.
inline std::uint32_t PickId(FuzzedDataProvider &in, std::initializer_list<std::uint32_t> ids) {
    if (OneIn(in, 16)) return in.ConsumeIntegral<std::uint32_t>();
    const std::size_t i = in.ConsumeIntegralInRange<std::size_t>(0, ids.size() - 1);
    return ids.begin()[i];
}

// Piece lengths that add up to total: the split points of a streamed run.
inline std::vector<std::size_t> Splits(FuzzedDataProvider &in, std::size_t total) {
    std::vector<std::size_t> pieces;
    std::size_t left = total;
    while (left != 0) {
        std::size_t n = in.remaining_bytes() == 0
                            ? left
                            : in.ConsumeIntegralInRange<std::size_t>(0, left);
        pieces.push_back(n);
        left -= n;
        if (pieces.size() > 64) {
            pieces.push_back(left);
            break;
        }
    }
    if (pieces.empty() || OneIn(in, 4)) pieces.push_back(0);  // empty updates too
    return pieces;
}

// Up to four byte writes at chosen offsets of a context of `size` bytes:
// any field, counts and row references included, which the library must
// refuse with a status.  Returns true when a byte changed.
inline bool Damage(FuzzedDataProvider &in, void *context, std::size_t size) {
    auto *bytes = static_cast<std::uint8_t *>(context);
    bool changed = false;
    const unsigned writes = in.ConsumeIntegralInRange<unsigned>(1, 4);
    for (unsigned i = 0; i < writes; ++i) {
        const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, size - 1);
        const std::uint8_t value = in.ConsumeIntegral<std::uint8_t>();
        changed |= bytes[at] != value;
        bytes[at] = value;
    }
    return changed;
}

}  // namespace xqfuzz

#endif  // XQ32_FUZZ_COMMON_FUZZ_H
