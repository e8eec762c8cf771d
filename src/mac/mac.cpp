// MAC interface and the DES-based MAC algorithms.  With an all-zero IV,
// 401, 405 and 403 are MAC algorithms 1, 2 and 3 of ISO/IEC 9797-1 (403 is
// the two-key retail MAC of ANSI X9.19); 402, 404 and 406 chain in 64-bit
// CFB instead of CBC.  420-427 dispatch to HMAC (RFC 2104).
#include "mac/mac.h"

#include <array>
#include <cstring>

#include "frame/blocks.h"
#include "frame/frame.h"
#include "frame/table.h"

namespace xq {
namespace {

// ---- DES-based rows.  K1 = key bytes 0-7, K2 = bytes 8-15.
enum class SecondKey { kNone, kDecrypting, kEncrypting };

template <SecondKey Second>
std::uint32_t DesMacInit(MacContext *c, const std::uint8_t *key, std::uint32_t,
                         const std::uint8_t *iv) {
    DesSetChain(&c->state.des.first, iv);
    DesMakeEncryptSchedule(key, &c->state.des.first.schedule);
    if constexpr (Second == SecondKey::kDecrypting)
        DesMakeDecryptSchedule(key + 8, &c->state.des.second.schedule);
    if constexpr (Second == SecondKey::kEncrypting)
        DesMakeEncryptSchedule(key + 8, &c->state.des.second.schedule);
    return XQ_OK;
}

using ChainFn = void (*)(DesEngine *, std::uint8_t *, const std::uint8_t *, std::uint32_t);

// Whole blocks only; the chaining value stays in the first engine and the
// routine's copy of it is dropped.
template <ChainFn Chain>
std::uint32_t DesMacUpdate(MacContext *c, const std::uint8_t *in, std::uint32_t length) {
    Wiped<std::array<std::uint8_t, 8>> scratch;
    Chain(&c->state.des.first, scratch->data(), in, length);
    return XQ_OK;
}

// Output transformation: the chaining value H, then one single-DES pass per
// engine listed (1 = first, 2 = second), innermost first.
template <int... Engines>
std::uint32_t DesMacFinal(MacContext *c, std::uint8_t *out, std::uint32_t *outLen) {
    DesGetChain(&c->state.des.first, out);
    (DesEcb(Engines == 1 ? &c->state.des.first : &c->state.des.second, out, out, 8), ...);
    *outLen = 8;
    return XQ_OK;
}

// ---- keyed-digest rows: the init selects the inner digest.
template <std::uint32_t Digest>
std::uint32_t HmacRowInit(MacContext *c, const std::uint8_t *key, std::uint32_t keyLen,
                          const std::uint8_t *) {
    return HmacInit(&c->state.hmac, key, keyLen, Digest);
}

std::uint32_t HmacRowUpdate(MacContext *c, const std::uint8_t *in, std::uint32_t length) {
    return HmacUpdate(&c->state.hmac, in, length);
}

std::uint32_t HmacRowFinal(MacContext *c, std::uint8_t *out, std::uint32_t *outLen) {
    return HmacFinal(&c->state.hmac, out, outLen);
}

constexpr MacRow kMacTable[] = {
    {.id = XQ_MAC_CBC, .kind = MacKind::kDes, .keyLen = 8,
     .init = DesMacInit<SecondKey::kNone>, .update = DesMacUpdate<DesCbcMac>,
     .final = DesMacFinal<>},
    {.id = XQ_MAC_CFB, .kind = MacKind::kDes, .keyLen = 8,
     .init = DesMacInit<SecondKey::kNone>, .update = DesMacUpdate<DesCfbMac>,
     .final = DesMacFinal<1>},
    {.id = XQ_MAC_CBC_EDE, .kind = MacKind::kDes, .keyLen = 16,
     .init = DesMacInit<SecondKey::kDecrypting>, .update = DesMacUpdate<DesCbcMac>,
     .final = DesMacFinal<2, 1>},
    {.id = XQ_MAC_CFB_EDE, .kind = MacKind::kDes, .keyLen = 16,
     .init = DesMacInit<SecondKey::kDecrypting>, .update = DesMacUpdate<DesCfbMac>,
     .final = DesMacFinal<1, 2, 1>},
    {.id = XQ_MAC_CBC_EE, .kind = MacKind::kDes, .keyLen = 16,
     .init = DesMacInit<SecondKey::kEncrypting>, .update = DesMacUpdate<DesCbcMac>,
     .final = DesMacFinal<2>},
    {.id = XQ_MAC_CFB_EE, .kind = MacKind::kDes, .keyLen = 16,
     .init = DesMacInit<SecondKey::kEncrypting>, .update = DesMacUpdate<DesCfbMac>,
     .final = DesMacFinal<1, 2>},
    {.id = XQ_HMAC_MD2, .kind = MacKind::kKeyedDigest, .keyLen = 0,
     .digest = XQ_DIGEST_MD2,
     .init = HmacRowInit<XQ_DIGEST_MD2>, .update = HmacRowUpdate, .final = HmacRowFinal},
    {.id = XQ_HMAC_MD5, .kind = MacKind::kKeyedDigest, .keyLen = 0,
     .digest = XQ_DIGEST_MD5,
     .init = HmacRowInit<XQ_DIGEST_MD5>, .update = HmacRowUpdate, .final = HmacRowFinal},
    {.id = XQ_HMAC_RIPEMD128, .kind = MacKind::kKeyedDigest, .keyLen = 0,
     .digest = XQ_DIGEST_RIPEMD128,
     .init = HmacRowInit<XQ_DIGEST_RIPEMD128>, .update = HmacRowUpdate, .final = HmacRowFinal},
    {.id = XQ_HMAC_RIPEMD160, .kind = MacKind::kKeyedDigest, .keyLen = 0,
     .digest = XQ_DIGEST_RIPEMD160,
     .init = HmacRowInit<XQ_DIGEST_RIPEMD160>, .update = HmacRowUpdate, .final = HmacRowFinal},
    {.id = XQ_HMAC_SHA1, .kind = MacKind::kKeyedDigest, .keyLen = 0,
     .digest = XQ_DIGEST_SHA1,
     .init = HmacRowInit<XQ_DIGEST_SHA1>, .update = HmacRowUpdate, .final = HmacRowFinal},
};
static_assert(std::size(kMacTable) == 11);
static_assert(IdsAreUnique(kMacTable));

}  // namespace

const MacRow *MacRowOf(const MacContext *c) noexcept {
    const MacRow *row = FindRow(kMacTable, c->id);
    if (row == nullptr || c->init != row->init || c->update != row->update ||
        c->final != row->final)
        return nullptr;
    if (row->kind == MacKind::kDes) {
        if (c->count >= 8 || c->macLen < 4 || c->macLen > 8 ||
            (c->padding != XQ_PAD && c->padding != XQ_NO_PAD))
            return nullptr;
    } else {
        const DigestRow *inner = DigestRowOf(&c->state.hmac.digest);
        if (inner == nullptr || inner->id != row->digest) return nullptr;
    }
    return row;
}

std::uint32_t MacInit(MacContext *c, const std::uint8_t *key, std::uint32_t keyLen,
                      const std::uint8_t *iv, std::uint32_t macLen, std::uint32_t padding,
                      std::uint32_t algorithm) noexcept {
    Wipe(c, sizeof *c);
    const MacRow *row = FindRow(kMacTable, algorithm);
    if (row == nullptr) return XQ_ERR_MAC_ALG;
    if (row->kind == MacKind::kDes) {
        if (keyLen != row->keyLen) return XQ_ERR_MAC_KEY_LEN;
        if (macLen < 4 || macLen > 8) return XQ_ERR_MAC_LEN;
        if (padding != XQ_PAD && padding != XQ_NO_PAD) return XQ_ERR_MAC_PAD;
    }
    c->id = algorithm;
    c->keyLen = keyLen;
    c->macLen = macLen;
    c->padding = padding;
    c->init = row->init;
    c->update = row->update;
    c->final = row->final;
    // Init reports only its own checks; no row's init can fail.
    (void)row->init(c, key, keyLen, iv);
    return XQ_OK;
}

std::uint32_t MacUpdate(MacContext *c, const std::uint8_t *in, std::uint32_t inLen) noexcept {
    const MacRow *row = MacRowOf(c);
    if (row == nullptr) return XQ_ERR_MAC_ALG;
    if (row->kind == MacKind::kKeyedDigest) return row->update(c, in, inLen);
    AbsorbBlocks(c->buffer, c->count, in, inLen,
                 [c, row](const std::uint8_t *blocks, std::uint32_t n) {
                     row->update(c, blocks, 8 * n);
                 });
    return XQ_OK;
}

std::uint32_t MacFinal(MacContext *c, std::uint8_t *out, std::uint32_t *outLen) noexcept {
    const MacRow *row = MacRowOf(c);
    if (row == nullptr) return XQ_ERR_MAC_ALG;
    if (row->kind == MacKind::kKeyedDigest) return row->final(c, out, outLen);
    // ISO/IEC 9797-1 padding method 2 (selector 1: 0x80 then zeros, always
    // a block) or method 1 (selector 2: zeros, only to complete a block).
    c->buffer[c->count] = c->padding == XQ_PAD ? 0x80 : 0x00;
    std::memset(c->buffer + c->count + 1, 0, 7 - c->count);
    if (c->padding == XQ_PAD || c->count > 0) row->update(c, c->buffer, 8);
    row->final(c, out, outLen);
    // The MAC is the leftmost macLen bytes; the rest of the block is cleared.
    *outLen = c->macLen;
    std::memset(out + c->macLen, 0, 8 - c->macLen);
    return XQ_OK;
}

std::uint32_t MacBlock(std::uint8_t *out, std::uint32_t *outLen, const std::uint8_t *in,
                       std::uint32_t inLen, const std::uint8_t *key, std::uint32_t keyLen,
                       const std::uint8_t *iv, std::uint32_t padding,
                       std::uint32_t algorithm) noexcept {
    Wiped<MacContext> context(kClearedByFirstUse);  // MacInit clears all of it first
    std::uint32_t status = MacInit(context.get(), key, keyLen, iv, *outLen, padding, algorithm);
    if (status == XQ_OK) status = MacUpdate(context.get(), in, inLen);
    if (status == XQ_OK) status = MacFinal(context.get(), out, outLen);
    return status;
}

std::uint32_t MacRaw(MacContext *c, const std::uint8_t *in, std::uint32_t length) noexcept {
    const MacRow *row = MacRowOf(c);
    if (row == nullptr) return XQ_ERR_MAC_ALG;
    return row->update(c, in, length);
}

}  // namespace xq
