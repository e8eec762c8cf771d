// HMAC (RFC 2104): H(K ^ opad || H(K ^ ipad || m)), with B = 64 for every
// inner digest.
#include "mac/hmac.h"

#include <cstring>

#include "digest/digest.h"
#include "frame/frame.h"

namespace xq {

std::uint32_t HmacInit(HmacState *state, const std::uint8_t *key, std::uint32_t keyLen,
                       std::uint32_t digest) {
    // The state arrives zero-filled, the digest context within it too.
    bool zeroed = true;
    if (keyLen > kHmacBlock) {
        std::uint32_t status = DigestInitZeroed(&state->digest, digest);
        if (status == XQ_OK) status = DigestUpdate(&state->digest, key, keyLen);
        if (status == XQ_OK) status = DigestFinal(&state->digest, state->hashedKey, &keyLen);
        if (status != XQ_OK) return status;
        key = state->hashedKey;
        zeroed = false;  // the context holds the key's digest: cleared again below
    }
    if (keyLen != 0) {
        std::memcpy(state->innerPad, key, keyLen);
        std::memcpy(state->outerPad, key, keyLen);
    }
    for (std::uint32_t i = 0; i < kHmacBlock; ++i) {
        state->innerPad[i] ^= 0x36;
        state->outerPad[i] ^= 0x5C;
    }
    std::uint32_t status = zeroed ? DigestInitZeroed(&state->digest, digest)
                                  : DigestInit(&state->digest, digest);
    if (status == XQ_OK) status = DigestUpdate(&state->digest, state->innerPad, kHmacBlock);
    return status;
}

std::uint32_t HmacUpdate(HmacState *state, const std::uint8_t *data, std::uint32_t length) {
    return DigestUpdate(&state->digest, data, length);
}

std::uint32_t HmacFinal(HmacState *state, std::uint8_t *out, std::uint32_t *outLen) {
    const std::uint32_t digest = state->digest.id;
    std::uint32_t status = DigestFinal(&state->digest, out, outLen);
    if (status == XQ_OK) status = DigestInit(&state->digest, digest);
    if (status == XQ_OK) status = DigestUpdate(&state->digest, state->outerPad, kHmacBlock);
    if (status == XQ_OK) status = DigestUpdate(&state->digest, out, *outLen);
    if (status == XQ_OK) status = DigestFinal(&state->digest, out, outLen);
    return status;
}

}  // namespace xq
