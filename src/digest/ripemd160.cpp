// RIPEMD-160 (Dobbertin, Bosselaers, Preneel 1996; ISO/IEC 10118-3):
// two lines of five rounds, little-endian words and bit count.
#include "digest.h"
#include "merkle_damgard.h"
#include "ripemd.h"

namespace xq {
namespace {

constexpr std::uint32_t kRipemd160Iv[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                           0xC3D2E1F0};

using Ripemd160Frame = md::MerkleDamgard<Ripemd160State, 5, md::ByteOrder::kLittle>;

}  // namespace

std::uint32_t Ripemd160Init(Ripemd160State *state) {
    Ripemd160Frame::Init(state, kRipemd160Iv);
    return XQ_OK;
}

std::uint32_t Ripemd160Update(Ripemd160State *state, const std::uint8_t *data,
                              std::uint32_t length) {
    Ripemd160Frame::Update(state, data, length, ripemd::Compress<5>);
    return XQ_OK;
}

std::uint32_t Ripemd160Final(Ripemd160State *state, std::uint8_t *out, std::uint32_t *outLen) {
    Ripemd160Frame::Final(state, out, ripemd::Compress<5>);
    *outLen = Ripemd160Frame::kOut;
    return XQ_OK;
}

}  // namespace xq
