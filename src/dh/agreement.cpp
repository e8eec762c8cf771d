// Diffie-Hellman key agreement (W. Diffie and M. Hellman, 1976; the checks
// of NIST SP 800-56A, 5.6.2.3): loading parameters, key pairs, the shared
// secret.
#include <cstring>

#include "dh/dh.h"
#include "frame/declassify.h"
#include "frame/frame.h"
#include "random/random.h"

namespace xq {
namespace {

constexpr std::uint32_t kField = kBnBytes;

struct KeyState {
    BigNum p, g, pMinus1, x, y, least;
};

struct DeriveState {
    BigNum p, pMinus1, peer, x, k;
};

}  // namespace

std::uint32_t DhParamsLoad(DHParams *params, const std::uint8_t *prime, std::uint32_t primeLen,
                           const std::uint8_t *generator, std::uint32_t generatorLen,
                           std::uint32_t privateBits) noexcept {
    const std::uint32_t pBits = ByteStringBitLength(prime, primeLen);
    const std::uint32_t gBits = ByteStringBitLength(generator, generatorLen);
    if (pBits < 256 || pBits > kBnBits) return XQ_ERR_DH_P_LEN;
    if (gBits < 2 || gBits >= pBits) return XQ_ERR_DH_G;
    if (privateBits >= pBits) return XQ_ERR_DH_PRIVATE;

    std::memset(params, 0, sizeof(DHParams));
    const std::uint32_t pLen = ByteStringLength(prime, primeLen);
    const std::uint32_t gLen = ByteStringLength(generator, generatorLen);
    std::memcpy(params->prime + kField - pLen, prime + (primeLen - pLen), pLen);
    std::memcpy(params->generator + kField - gLen, generator + (generatorLen - gLen), gLen);
    PutU16BE(params->privateBits, privateBits);
    return XQ_OK;
}

std::uint32_t DhKeyGen(const DHParams *params, void *random, std::uint32_t privateBits,
                       std::uint8_t *publicValue, std::uint8_t *privateValue) noexcept {
    Wiped<KeyState> st;
    BnFromBytes(&st->p, params->prime, kField);
    BnFromBytes(&st->g, params->generator, kField);
    if (BnGreaterEq(&st->g, &st->p)) return XQ_ERR_DH_G;
    const std::uint32_t fixed = GetU16BE(params->privateBits);
    const std::uint32_t bits = fixed != 0 ? fixed : privateBits;
    const std::uint32_t pBits = BnBitLength(&st->p);
    if (privateBits == 0 || privateBits > pBits) return XQ_ERR_DH_PRIVATE;
    // A length with no x of exactly that many bits below p - 1, from the
    // record or the argument, would make the draw below run forever.
    BnSubWord(&st->p, 1, &st->pMinus1);
    if (bits > kBnBits) return XQ_ERR_DH_PRIVATE;
    BnZero(&st->least);
    BnSetBit(&st->least, bits - 1);
    if (BnGreaterEq(&st->least, &st->pMinus1)) return XQ_ERR_DH_PRIVATE;

    // CT: a draw at or above p - 1 is discarded; the comparison reveals
    // only that.  The number of draws is bounded so that a record with
    // very few admissible x still ends (at 1024 draws the chance of giving
    // up on an x range of 1/16 of the draws is below 2^-90).
    std::uint32_t draws = 0;
    for (;;) {
        const std::uint32_t status = BnRandom(random, bits, 0, 0, &st->x);
        if (status != XQ_OK) return status;
        if (BnLess(&st->x, &st->pMinus1)) break;
        if (++draws == kDhKeyDraws) return XQ_ERR_DH_PRIVATE;
    }
    // CT: x has exactly `bits` bits, a public length.
    BnModExpSecret(&st->g, &st->x, bits, &st->p, &st->y);
    BnToBytes(publicValue, &st->y, kField);
    BnToBytes(privateValue, &st->x, kField);
    return XQ_OK;
}

std::uint32_t DhKeyDerive(const DHParams *params, std::uint8_t *secret, std::uint32_t *secretLen,
                          const std::uint8_t *peerPublic, const std::uint8_t *privateValue) noexcept {
    Wiped<DeriveState> st;
    BnFromBytes(&st->p, params->prime, kField);
    BnFromBytes(&st->peer, peerPublic, kField);
    BnFromBytes(&st->x, privateValue, kField);
    // NIST SP 800-56A, 5.6.2.3.1: the peer's value must lie in [2, p - 2];
    // 0, 1 and p - 1 force the secret to 0 or +-1.
    BnSubWord(&st->p, 1, &st->pMinus1);
    if (BnGreaterEq(&st->peer, &st->p) || BnLessWord(&st->peer, 2) ||
        BnEqual(&st->peer, &st->pMinus1))
        return XQ_ERR_DH_PUBLIC;
    // CT: the range check on x is the only comparison made with it, and
    // only its outcome is declassified.
    if (Declassified(1u - BnLessSecret(&st->x, &st->p)) != 0) return XQ_ERR_DH_PRIVATE;
    BnModExpSecret(&st->peer, &st->x, BnBitLength(&st->p), &st->p, &st->k);
    // CT: the secret's length is counted with masks (a length that leaks
    // through timing is the Raccoon attack's lever); the caller gets it.
    *secretLen = BnByteLengthSecret(&st->k);
    BnToBytes(secret, &st->k, kField);
    return XQ_OK;
}

}  // namespace xq
