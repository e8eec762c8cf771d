// MD5, RFC 1321: four rounds of sixteen steps, little-endian words and bit
// count.
#include "digest.h"
#include "merkle_damgard.h"

namespace xq {
namespace {

using md::Rotl;

constexpr std::uint32_t kMd5Iv[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

// T[i] = floor(2^32 * |sin(i + 1)|), RFC 1321 section 3.4.
constexpr std::uint32_t kT[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613,
    0xFD469501, 0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193,
    0xA679438E, 0x49B40821, 0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D,
    0x02441453, 0xD8A1E681, 0xE7D3FBC8, 0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED,
    0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A, 0xFFFA3942, 0x8771F681, 0x6D9D6122,
    0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70, 0x289B7EC6, 0xEAA127FA,
    0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665, 0xF4292244,
    0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB,
    0xEB86D391,
};

// Rotation amounts, by round and step within a group of four.
constexpr unsigned kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Message word of step i of each round: i, 1 + 5i, 5 + 3i, 7i (mod 16).
constexpr std::size_t Md5Word(std::size_t round, std::size_t i) {
    constexpr std::size_t kStart[4] = {0, 1, 5, 0};
    constexpr std::size_t kStride[4] = {1, 5, 3, 7};
    return (kStart[round] + kStride[round] * i) % 16;
}

// Step I: a = b + ((a + F(b,c,d) + X[k] + T[I]) <<< s), with the names
// a..d rotating over v[] rather than the words moving.  b is the word the
// previous step produced, so the sum starts with the terms that do not wait
// for it and the round function's part that needs b comes last.  The
// message word is read from the block itself: no copy of it is made.
template <std::size_t I>
XQ_STEP void Md5Step(std::uint32_t (&v)[4], const std::uint8_t *block) noexcept {
    constexpr std::size_t a = (4 - I % 4) % 4, b = (a + 1) % 4, c = (a + 2) % 4, d = (a + 3) % 4;
    constexpr std::size_t round = I / 16;
    constexpr std::size_t k = Md5Word(round, I % 16);
    constexpr unsigned s = kShift[round][I % 4];
    constexpr std::uint32_t t = kT[I];
    std::uint32_t sum = v[a] + md::LoadWord<md::ByteOrder::kLittle>(block + 4 * k) + t;
    if constexpr (round == 0) {
        sum += v[d] ^ (v[b] & (v[c] ^ v[d]));  // F = XY v not(X)Z
    } else if constexpr (round == 1) {
        // G = XZ v Y not(Z): the two terms share no bit, so the OR is a sum
        // and Y not(Z) is added before X is known.
        sum += v[c] & ~v[d];
        sum += v[b] & v[d];
    } else if constexpr (round == 2) {
        sum += v[b] ^ (v[c] ^ v[d]);  // H
    } else {
        sum += v[c] ^ (v[b] | ~v[d]);  // I
    }
    v[a] = v[b] + Rotl(sum, s);
}

template <std::size_t... I>
XQ_STEP void Md5Steps(std::uint32_t (&v)[4], const std::uint8_t *block,
                      std::index_sequence<I...>) noexcept {
    (Md5Step<I>(v, block), ...);
}

// CT: no branch or table index depends on the message.
void Md5Compress(std::uint32_t *h, const std::uint8_t *blocks, std::size_t n) noexcept {
    std::uint32_t v[4] = {h[0], h[1], h[2], h[3]};
    for (; n != 0; --n, blocks += 64) {
        const std::uint32_t start[4] = {v[0], v[1], v[2], v[3]};
        Md5Steps(v, blocks, std::make_index_sequence<64>{});
        for (int i = 0; i < 4; ++i) v[i] += start[i];
    }
    for (int i = 0; i < 4; ++i) h[i] = v[i];
}

using Md5Frame = md::MerkleDamgard<Md5State, 4, md::ByteOrder::kLittle>;

}  // namespace

std::uint32_t Md5Init(Md5State *state) {
    Md5Frame::Init(state, kMd5Iv);
    return XQ_OK;
}

std::uint32_t Md5Update(Md5State *state, const std::uint8_t *data, std::uint32_t length) {
    Md5Frame::Update(state, data, length, Md5Compress);
    return XQ_OK;
}

std::uint32_t Md5Final(Md5State *state, std::uint8_t *out, std::uint32_t *outLen) {
    Md5Frame::Final(state, out, Md5Compress);
    *outLen = Md5Frame::kOut;
    return XQ_OK;
}

}  // namespace xq
