// RIPEMD-128 (Dobbertin, Bosselaers, Preneel 1996; ISO/IEC 10118-3):
// two lines of four rounds, little-endian words and bit count.
#include "digest.h"
#include "merkle_damgard.h"
#include "ripemd.h"

namespace xq {
namespace {

constexpr std::uint32_t kRipemd128Iv[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

using Ripemd128Frame = md::MerkleDamgard<Ripemd128State, 4, md::ByteOrder::kLittle>;

}  // namespace

std::uint32_t Ripemd128Init(Ripemd128State *state) {
    Ripemd128Frame::Init(state, kRipemd128Iv);
    return XQ_OK;
}

std::uint32_t Ripemd128Update(Ripemd128State *state, const std::uint8_t *data,
                              std::uint32_t length) {
    Ripemd128Frame::Update(state, data, length, ripemd::Compress<4>);
    return XQ_OK;
}

std::uint32_t Ripemd128Final(Ripemd128State *state, std::uint8_t *out, std::uint32_t *outLen) {
    Ripemd128Frame::Final(state, out, ripemd::Compress<4>);
    *outLen = Ripemd128Frame::kOut;
    return XQ_OK;
}

}  // namespace xq
