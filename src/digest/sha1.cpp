// SHA-1, FIPS 180-1: 80 steps over a sixteen-word rolling message schedule
// with the one-bit rotation, big-endian words and bit count.  The portable
// compression is here; the one on the SHA-NI instructions is in
// sha1_shani.cpp, and the processor's feature word chooses between them.
#include "digest.h"
#include "merkle_damgard.h"
#include "platform/cpu.h"

namespace xq {
namespace {

using md::Rotl;

constexpr std::uint32_t kSha1Iv[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                      0xC3D2E1F0};

// Step I of FIPS 180-1, section 7.  Instead of moving A..E along after each
// step, the step works on v[] under a rotating naming, so that after every
// five steps the words are back in place and no copies are made.
template <std::size_t I>
XQ_STEP void Sha1Step(std::uint32_t (&v)[5], std::uint32_t (&w)[16]) noexcept {
    constexpr std::size_t a = (5 - I % 5) % 5, b = (a + 1) % 5, c = (a + 2) % 5,
                          d = (a + 3) % 5, e = (a + 4) % 5;
    std::uint32_t x;
    if constexpr (I < 16) {
        x = w[I];
    } else {
        // W[t] = S^1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]), kept in sixteen words.
        x = Rotl(w[(I + 13) & 15] ^ w[(I + 8) & 15] ^ w[(I + 2) & 15] ^ w[I & 15], 1);
        w[I & 15] = x;
    }
    std::uint32_t f;
    std::uint32_t k;
    if constexpr (I < 20) {
        f = v[d] ^ (v[b] & (v[c] ^ v[d]));  // (B AND C) OR (NOT B AND D)
        k = 0x5A827999;
    } else if constexpr (I < 40) {
        f = v[b] ^ v[c] ^ v[d];
        k = 0x6ED9EBA1;
    } else if constexpr (I < 60) {
        f = (v[b] & v[c]) | (v[d] & (v[b] | v[c]));  // majority
        k = 0x8F1BBCDC;
    } else {
        f = v[b] ^ v[c] ^ v[d];
        k = 0xCA62C1D6;
    }
    v[e] += Rotl(v[a], 5) + f + x + k;
    v[b] = Rotl(v[b], 30);
}

template <std::size_t... I>
XQ_STEP void Sha1Steps(std::uint32_t (&v)[5], std::uint32_t (&w)[16],
                       std::index_sequence<I...>) noexcept {
    (Sha1Step<I>(v, w), ...);
}

// CT: no branch or table index depends on the message.
void Sha1CompressPortable(std::uint32_t *h, const std::uint8_t *blocks, std::size_t n) noexcept {
    std::uint32_t w[16];
    std::uint32_t v[5] = {h[0], h[1], h[2], h[3], h[4]};
    for (; n != 0; --n, blocks += 64) {
        md::LoadBlock<md::ByteOrder::kBig>(w, blocks);
        const std::uint32_t start[5] = {v[0], v[1], v[2], v[3], v[4]};
        Sha1Steps(v, w, std::make_index_sequence<80>{});
        for (int i = 0; i < 5; ++i) v[i] += start[i];
    }
    for (int i = 0; i < 5; ++i) h[i] = v[i];
    Wipe(w, sizeof w);  // the message schedule: key material under HMAC
}

md::CompressFn Compressor(Sha1Kernel kernel) noexcept {
#ifdef XQ_SHA1_SHANI
    if (kernel == Sha1Kernel::kShaNi) return Sha1CompressShaNi;
#endif
    (void)kernel;
    return Sha1CompressPortable;
}

md::CompressFn BestCompressor() noexcept {
    return Compressor(Sha1KernelAvailable(Sha1Kernel::kShaNi) ? Sha1Kernel::kShaNi
                                                             : Sha1Kernel::kPortable);
}

using Sha1Frame = md::MerkleDamgard<Sha1State, 5, md::ByteOrder::kBig>;

}  // namespace

bool Sha1KernelAvailable(Sha1Kernel kernel) noexcept {
    switch (kernel) {
    case Sha1Kernel::kPortable: return true;
#ifdef XQ_SHA1_SHANI
    case Sha1Kernel::kShaNi: return cpu::Has(cpu::kSha);
#endif
    default: return false;
    }
}

std::uint32_t Sha1Init(Sha1State *state) {
    Sha1Frame::Init(state, kSha1Iv);
    return XQ_OK;
}

std::uint32_t Sha1Update(Sha1State *state, const std::uint8_t *data, std::uint32_t length) {
    Sha1Frame::Update(state, data, length, BestCompressor());
    return XQ_OK;
}

std::uint32_t Sha1Final(Sha1State *state, std::uint8_t *out, std::uint32_t *outLen) {
    Sha1Frame::Final(state, out, BestCompressor());
    *outLen = Sha1Frame::kOut;
    return XQ_OK;
}

std::uint32_t Sha1UpdateWith(Sha1Kernel kernel, Sha1State *state, const std::uint8_t *data,
                             std::uint32_t length) {
    Sha1Frame::Update(state, data, length, Compressor(kernel));
    return XQ_OK;
}

std::uint32_t Sha1FinalWith(Sha1Kernel kernel, Sha1State *state, std::uint8_t *out,
                            std::uint32_t *outLen) {
    Sha1Frame::Final(state, out, Compressor(kernel));
    *outLen = Sha1Frame::kOut;
    return XQ_OK;
}

}  // namespace xq
