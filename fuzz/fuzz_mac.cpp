// MACs: every identifier (and now and then any other), key, MAC length and
// padding selector right and wrong, data streamed in random pieces with raw
// calls between, contexts reused after a failed Init and damaged between
// calls.  Models: the DES-based codes from their definition (ISO/IEC
// 9797-1) on OpenSSL's DES; HMAC-MD5, HMAC-RIPEMD-160 and HMAC-SHA-1 by
// OpenSSL's HMAC; HMAC-MD2 and HMAC-RIPEMD-128, which OpenSSL lacks, by
// RFC 2104 built here on the library's one-shot digests.  XQ_MacBlock must
// agree with the streamed result.
#include <xq32.h>

// First: it asks for OpenSSL's deprecated DES API before any OpenSSL header.
#include "support/des_reference.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "common/fuzz.h"
#include "common/openssl_model.h"
#include "mac/mac.h"

namespace {

using xqfuzz::Bytes;

bool IsDesMac(std::uint32_t id) { return id >= XQ_MAC_CBC && id <= XQ_MAC_CFB_EE; }
bool IsHmac(std::uint32_t id) {
    return id == XQ_HMAC_MD2 || id == XQ_HMAC_MD5 || id == XQ_HMAC_RIPEMD128 ||
           id == XQ_HMAC_RIPEMD160 || id == XQ_HMAC_SHA1;
}
// A damaged keyed digest may also pass on its inner digest's 121.
bool MacStatus(std::uint32_t s) {
    return s == XQ_OK || s == XQ_ERR_MAC_ALG || s == XQ_ERR_DIGEST_ALG;
}
std::uint32_t DesKeyLength(std::uint32_t id) {
    return id == XQ_MAC_CBC || id == XQ_MAC_CFB ? 8 : 16;
}

std::uint32_t ExpectedInit(std::uint32_t id, std::size_t keyLen, std::uint32_t macLen,
                           std::uint32_t padding) {
    if (!IsDesMac(id)) return IsHmac(id) ? XQ_OK : XQ_ERR_MAC_ALG;
    if (keyLen != DesKeyLength(id)) return XQ_ERR_MAC_KEY_LEN;
    if (macLen < 4 || macLen > 8) return XQ_ERR_MAC_LEN;
    if (padding != XQ_PAD && padding != XQ_NO_PAD) return XQ_ERR_MAC_PAD;
    return XQ_OK;
}

// RFC 2104 on a 64-byte block with the library's one-shot digest.
Bytes HmacOnOwnDigest(std::uint32_t digest, const Bytes &key, const Bytes &data) {
    auto hash = [digest](const Bytes &m) {
        Bytes out(XQ_DIGEST_MAX_OUT);
        std::uint32_t outLen = 0;
        XQ_FUZZ_EQ(XQ_DigestBlock(out.data(), &outLen, m.data(),
                                  static_cast<std::uint32_t>(m.size()), digest),
                   XQ_OK);
        out.resize(outLen);
        return out;
    };
    Bytes k = key.size() > 64 ? hash(key) : key;
    k.resize(64, 0);
    Bytes inner(64), outer(64);
    for (std::size_t i = 0; i < 64; ++i) {
        inner[i] = static_cast<std::uint8_t>(k[i] ^ 0x36);
        outer[i] = static_cast<std::uint8_t>(k[i] ^ 0x5C);
    }
    inner.insert(inner.end(), data.begin(), data.end());
    const Bytes innerHash = hash(inner);
    outer.insert(outer.end(), innerHash.begin(), innerHash.end());
    return hash(outer);
}

Bytes HmacModel(std::uint32_t id, const Bytes &key, const Bytes &data) {
    switch (id) {
    case XQ_HMAC_MD2: return HmacOnOwnDigest(XQ_DIGEST_MD2, key, data);
    case XQ_HMAC_RIPEMD128: return HmacOnOwnDigest(XQ_DIGEST_RIPEMD128, key, data);
    case XQ_HMAC_MD5: return xqfuzz::OsslHmac("MD5", key, data);
    case XQ_HMAC_RIPEMD160: return xqfuzz::OsslHmac("RIPEMD160", key, data);
    default: return xqfuzz::OsslHmac("SHA1", key, data);
    }
}

// A DES-based code from its definition: chain with K1 in CBC
// (H = E(K1, H ^ x)) or CFB (H = E(K1, H) ^ x) from the IV, pad, then the
// output transformation; the MAC is the leftmost macLen bytes.
struct DesMacModel {
    std::uint32_t id, macLen, padding;
    Bytes key;
    xqtest::Block h;
    Bytes held;

    void Chain(const Bytes &data, std::size_t n) {
        const bool cfb = id == XQ_MAC_CFB || id == XQ_MAC_CFB_EDE || id == XQ_MAC_CFB_EE;
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            const xqtest::Block x = xqtest::ToBlock(data.data() + i);
            h = cfb ? xqtest::RefXor(xqtest::RefDes(key.data(), h), x)
                    : xqtest::RefDes(key.data(), xqtest::RefXor(h, x));
        }
    }
    void Update(const Bytes &in) {
        Bytes all = held;
        all.insert(all.end(), in.begin(), in.end());
        const std::size_t whole = all.size() / 8 * 8;
        Chain(all, whole);
        held.assign(all.begin() + static_cast<std::ptrdiff_t>(whole), all.end());
    }
    void Raw(const Bytes &in) { Chain(in, in.size() / 8 * 8); }
    Bytes Final() {
        if (padding == XQ_PAD || !held.empty()) {
            Bytes last = held;
            last.push_back(padding == XQ_PAD ? 0x80 : 0x00);
            last.resize(8, 0);
            Chain(last, 8);
        }
        const std::uint8_t *k1 = key.data();
        const std::uint8_t *k2 = key.data() + (key.size() > 8 ? 8 : 0);
        h = xqtest::RefMacOutput(id, k1, k2, h);
        Bytes out(h.begin(), h.end());
        std::fill(out.begin() + macLen, out.end(), 0);
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    xqfuzz::LoadProviders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    auto ctx = std::make_unique<MacContext>();
    std::memset(ctx.get(), 0x3C, sizeof *ctx);
    for (int round = 0; round < 4 && in.remaining_bytes() != 0; ++round) {
        const std::uint32_t id = xqfuzz::PickId(
            in, {XQ_MAC_CBC, XQ_MAC_CFB, XQ_MAC_CBC_EDE, XQ_MAC_CFB_EDE, XQ_MAC_CBC_EE,
                 XQ_MAC_CFB_EE, XQ_HMAC_MD2, XQ_HMAC_MD5, XQ_HMAC_RIPEMD128, XQ_HMAC_RIPEMD160,
                 XQ_HMAC_SHA1});
        std::size_t keyLen = IsDesMac(id) ? DesKeyLength(id) : in.ConsumeIntegralInRange<std::size_t>(0, 150);
        if (xqfuzz::OneIn(in, 16)) keyLen = in.ConsumeIntegralInRange<std::size_t>(0, 24);
        std::uint32_t macLen = in.ConsumeIntegralInRange<std::uint32_t>(4, 8);
        if (xqfuzz::OneIn(in, 16)) macLen = in.ConsumeIntegral<std::uint32_t>();
        const std::uint32_t padding = xqfuzz::PickId(in, {XQ_PAD, XQ_NO_PAD});
        const Bytes key = xqfuzz::TakeExactly(in, keyLen);
        const Bytes iv = xqfuzz::TakeExactly(in, 8);
        const std::uint32_t outSize = IsDesMac(id) ? 8 : id == XQ_HMAC_RIPEMD160 || id == XQ_HMAC_SHA1 ? 20 : 16;

        const std::uint32_t s = XQ_MacInit(ctx.get(), key.data(), static_cast<std::uint32_t>(keyLen),
                                           iv.data(), macLen, padding, id);
        XQ_FUZZ_EQ(s, ExpectedInit(id, keyLen, macLen, padding));
        bool refused = s != XQ_OK, damaged = false;
        std::optional<DesMacModel> des;
        if (s == XQ_OK && IsDesMac(id))
            des = DesMacModel{id, macLen, padding, key, xqtest::ToBlock(iv.data()), {}};
        Bytes fed;  // everything a keyed digest has absorbed
        bool rawDes = false;  // DES raw calls make the one-call form differ

        const int ops = in.ConsumeIntegralInRange<int>(0, 10);
        for (int op = 0; op < ops; ++op) {
            const int kind = in.ConsumeIntegralInRange<int>(0, 7);
            if (kind == 0) {
                damaged |= xqfuzz::Damage(in, ctx.get(), sizeof *ctx);
                if (damaged) refused = false;
                continue;
            }
            const Bytes chunk = xqfuzz::TakeBytes(in, 150);
            const bool raw = kind == 1;
            const std::uint32_t u =
                raw ? XQ_Mac(ctx.get(), chunk.data(), static_cast<std::uint32_t>(chunk.size()))
                    : XQ_MacUpdate(ctx.get(), chunk.data(), static_cast<std::uint32_t>(chunk.size()));
            XQ_FUZZ_CHECK(MacStatus(u));
            if (refused) XQ_FUZZ_EQ(u, XQ_ERR_MAC_ALG);
            if (damaged || refused) continue;
            XQ_FUZZ_EQ(u, XQ_OK);
            fed.insert(fed.end(), chunk.begin(), chunk.end());
            if (des) {
                rawDes |= raw;
                raw ? des->Raw(chunk) : des->Update(chunk);
            }
        }

        Bytes out(damaged ? 20 : outSize, 0xB4);
        std::uint32_t outLen = 0xFFFFFFFFu;
        const std::uint32_t f = XQ_MacFinal(ctx.get(), out.data(), &outLen);
        XQ_FUZZ_CHECK(MacStatus(f));
        if (refused) XQ_FUZZ_EQ(f, XQ_ERR_MAC_ALG);
        if (damaged || refused) {
            XQ_FUZZ_CHECK(f != XQ_OK || outLen <= 20);
            continue;
        }
        XQ_FUZZ_EQ(f, XQ_OK);
        const Bytes want = des ? des->Final() : HmacModel(id, key, fed);
        XQ_FUZZ_EQ(outLen, des ? macLen : static_cast<std::uint32_t>(want.size()));
        XQ_FUZZ_EQ(out, want);

        // The one-call form over the same bytes.
        if (!rawDes) {
            Bytes block(outSize, 0xB4);
            std::uint32_t blockLen = macLen;
            XQ_FUZZ_EQ(XQ_MacBlock(block.data(), &blockLen, fed.data(),
                                   static_cast<std::uint32_t>(fed.size()), key.data(),
                                   static_cast<std::uint32_t>(keyLen), iv.data(), padding, id),
                       XQ_OK);
            XQ_FUZZ_EQ(blockLen, outLen);
            XQ_FUZZ_EQ(block, out);
        }
    }
    return 0;
}
