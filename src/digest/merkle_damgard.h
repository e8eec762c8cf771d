// The Merkle-Damgard frame shared by MD5, RIPEMD-128, RIPEMD-160 and SHA-1:
// a 64-bit bit count kept in two 32-bit words, 64-byte block buffering with
// whole blocks compressed straight from the caller's data, and the final
// padding (0x80, zeros, the bit count in the last eight bytes of a block).
//
// The algorithms differ only in their compression function, their byte
// order (SHA-1 big-endian, the others little-endian: RFC 1321, FIPS 180-1,
// the RIPEMD papers) and where their state keeps the count; the frame reads
// the state's fields by name, so each algorithm's struct fixes its layout.
#ifndef XQ32_SRC_DIGEST_MERKLE_DAMGARD_H
#define XQ32_SRC_DIGEST_MERKLE_DAMGARD_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "frame/frame.h"

// The compression steps are small templates that must collapse into one
// straight run of code over registers.
#if defined(__GNUC__) || defined(__clang__)
#define XQ_STEP inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define XQ_STEP __forceinline
#else
#define XQ_STEP inline
#endif

namespace xq::md {

enum class ByteOrder { kLittle, kBig };

constexpr std::uint32_t Rotl(std::uint32_t x, unsigned n) noexcept {
    return (x << n) | (x >> ((32 - n) & 31));
}

template <ByteOrder kOrder>
inline std::uint32_t LoadWord(const std::uint8_t *p) noexcept {
    if constexpr (kOrder == ByteOrder::kBig) {
        return LoadBE32(p);
    } else {
        return LoadLE32(p);
    }
}

template <ByteOrder kOrder>
inline void StoreWord(std::uint8_t *p, std::uint32_t v) noexcept {
    if constexpr (kOrder == ByteOrder::kBig) {
        StoreBE32(p, v);
    } else {
        StoreLE32(p, v);
    }
}

// Reads the sixteen message words of a block in the algorithm's byte order.
template <ByteOrder kOrder>
inline void LoadBlock(std::uint32_t (&x)[16], const std::uint8_t *block) noexcept {
    for (int i = 0; i < 16; ++i) x[i] = LoadWord<kOrder>(block + 4 * i);
}

// Folds n consecutive 64-byte blocks into the chaining value h.  A kernel
// that copies message words to the stack wipes its copy once, when it
// returns.
using CompressFn = void (*)(std::uint32_t *h, const std::uint8_t *blocks, std::size_t n);

// State: a struct with the fields h[kWords], countLow, countHigh,
// buffer[64] and buffered, in whatever order the algorithm stores them.
// The compression kernel is a parameter of Update and Final, so that an
// algorithm with several kernels runs any of them on the same frame.
template <class State, std::size_t kWords, ByteOrder kOrder>
struct MerkleDamgard {
    static constexpr std::uint32_t kBlock = 64;
    static constexpr std::uint32_t kOut = 4 * kWords;

    static void Init(State *s, const std::uint32_t (&iv)[kWords]) noexcept {
        for (std::size_t i = 0; i < kWords; ++i) s->h[i] = iv[i];
        s->countLow = 0;
        s->countHigh = 0;
        s->buffered = 0;
    }

    template <class Compress>
    static void Update(State *s, const std::uint8_t *data, std::uint32_t length,
                       Compress compress) noexcept {
        if (length == 0) return;
        // Bit count modulo 2^64: 8 * length split over the two words.
        const std::uint32_t bits = length << 3;
        s->countLow += bits;
        if (s->countLow < bits) ++s->countHigh;
        s->countHigh += length >> 29;

        const std::uint32_t room = kBlock - s->buffered;
        if (length < room) {
            std::memcpy(s->buffer + s->buffered, data, length);
            s->buffered += length;
            return;
        }
        if (room == kBlock)
            std::memcpy(s->buffer, data, kBlock);  // a known length: copied inline
        else
            std::memcpy(s->buffer + s->buffered, data, room);
        compress(s->h, s->buffer, 1);
        data += room;
        length -= room;
        if (length >= kBlock) {
            compress(s->h, data, length / kBlock);
            data += length & ~(kBlock - 1);
            length %= kBlock;
        }
        if (length != 0) std::memcpy(s->buffer, data, length);
        s->buffered = length;
    }

    // Writes kOut bytes.  The state keeps the last block and chaining value.
    template <class Compress>
    static void Final(State *s, std::uint8_t *out, Compress compress) noexcept {
        std::size_t pos = (s->countLow >> 3) % kBlock;
        s->buffer[pos++] = 0x80;
        if (pos > kBlock - 8) {
            std::memset(s->buffer + pos, 0, kBlock - pos);
            compress(s->h, s->buffer, 1);
            pos = 0;
        }
        std::memset(s->buffer + pos, 0, kBlock - 8 - pos);
        if constexpr (kOrder == ByteOrder::kBig) {
            StoreBE32(s->buffer + 56, s->countHigh);
            StoreBE32(s->buffer + 60, s->countLow);
        } else {
            StoreLE32(s->buffer + 56, s->countLow);
            StoreLE32(s->buffer + 60, s->countHigh);
        }
        compress(s->h, s->buffer, 1);
        for (std::size_t i = 0; i < kWords; ++i) StoreWord<kOrder>(out + 4 * i, s->h[i]);
    }
};

}  // namespace xq::md

#endif  // XQ32_SRC_DIGEST_MERKLE_DAMGARD_H
