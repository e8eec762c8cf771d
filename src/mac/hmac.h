// Keyed digests: HMAC (RFC 2104) over the digest interface, with a 64-byte
// block for every inner digest (MD2 included).  The MAC interface keeps this
// state in the algorithm area of its context and drives it through the
// keyed-digest rows 420, 422, 424, 425 and 427.
#ifndef XQ32_SRC_MAC_HMAC_H
#define XQ32_SRC_MAC_HMAC_H

#include <xq32.h>

#include <cstddef>
#include <cstdint>

#include "digest/digest.h"

namespace xq {

constexpr std::uint32_t kHmacBlock = 64;

// Expected zero-filled on entry to HmacInit: short keys rely on it for
// their zero extension, and the digest context is started without being
// cleared a second time (it is cleared again after hashing a long key).
struct HmacState {
    std::uint8_t hashedKey[20];         // digest of a key longer than 64 bytes
    std::uint8_t innerPad[kHmacBlock];  // key ^ 0x36..36
    std::uint8_t outerPad[kHmacBlock];  // key ^ 0x5C..5C
    DigestContext digest;               // both passes run on this context
};
static_assert(offsetof(HmacState, digest) == 148);

// Keys the state for inner digest `digest` and absorbs the inner pad block;
// a key over 64 bytes is replaced by its digest first.  Returns the first
// failing digest status or 0.
// CT: the key is copied and XORed without branching on its bytes; MD5,
// SHA-1 and the RIPEMDs are constant-time, MD2 indexes its S-box with
// key-dependent bytes.
std::uint32_t HmacInit(HmacState *state, const std::uint8_t *key, std::uint32_t keyLen,
                       std::uint32_t digest);
std::uint32_t HmacUpdate(HmacState *state, const std::uint8_t *data, std::uint32_t length);
// Writes the full HMAC (16 or 20 bytes; out must hold that many, since the
// inner result passes through it) and sets *outLen.
std::uint32_t HmacFinal(HmacState *state, std::uint8_t *out, std::uint32_t *outLen);

}  // namespace xq

#endif  // XQ32_SRC_MAC_HMAC_H
