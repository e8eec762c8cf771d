// Keyed digests 420-427 (HMAC, RFC 2104) through the MAC interface:
// published vectors, the definition recomputed with XQ_DigestBlock (the only
// check there is for HMAC-MD2, which OpenSSL lacks), and OpenSSL's HMAC.
#include <gtest/gtest.h>
#include <xq32.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "digest/support.h"
#include "support/vectors.h"

#ifdef XQ_HAVE_OPENSSL
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;
using xqtest::ToHex;
using xqtest::RandomBytes;

Bytes Text(const char *s) { return Bytes(s, s + std::strlen(s)); }

std::string MacHex(std::uint32_t id, const Bytes &key, const Bytes &data,
                   std::uint32_t requested = 0) {
    std::uint8_t out[XQ_DIGEST_MAX_OUT];
    std::uint32_t outLen = requested;
    const std::uint32_t status =
        XQ_MacBlock(out, &outLen, data.data(), static_cast<std::uint32_t>(data.size()),
                    key.data(), static_cast<std::uint32_t>(key.size()), nullptr, 0, id);
    if (status != XQ_OK) return "status " + std::to_string(status);
    return ToHex(out, outLen);
}

// Streams data through XQ_MacUpdate in random pieces.
std::string MacStreamHex(std::uint32_t id, const Bytes &key, const Bytes &data,
                         std::mt19937 &rng) {
    MacContext ctx;
    EXPECT_EQ(XQ_MacInit(&ctx, key.data(), static_cast<std::uint32_t>(key.size()), nullptr, 0, 0,
                         id),
              XQ_OK);
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t n = rng() % 150;
        if (n > data.size() - pos) n = data.size() - pos;
        EXPECT_EQ(XQ_MacUpdate(&ctx, data.data() + pos, static_cast<std::uint32_t>(n)), XQ_OK);
        pos += n;
    }
    std::uint8_t out[XQ_DIGEST_MAX_OUT];
    std::uint32_t outLen = 0;
    EXPECT_EQ(XQ_MacFinal(&ctx, out, &outLen), XQ_OK);
    return ToHex(out, outLen);
}

// tests/data/mac/hmac.vec: RFC 2202 (HMAC-MD5, HMAC-SHA-1) and RFC 2286
// (HMAC-RIPEMD-160, HMAC-RIPEMD-128), test cases 1-7 each.
TEST(Hmac, PublishedVectorsOneShotAndStreamed) {
    std::mt19937 rng(2202);
    const auto vectors = xqtest::ReadVectors("mac/hmac.vec");
    EXPECT_EQ(vectors.size(), 28u);
    for (const xqtest::VectorRecord &v : vectors) {
        SCOPED_TRACE(v.Where());
        const std::uint32_t id = v.Number("mac", 0);
        const Bytes key = v.BytesOf("key"), data = v.BytesOf("data");
        EXPECT_EQ(MacHex(id, key, data), v.Raw("hmac"));
        EXPECT_EQ(MacStreamHex(id, key, data, rng), v.Raw("hmac"));
    }
}

// HMAC from its definition (RFC 2104, B = 64) on XQ_DigestBlock.
std::string DefinitionHex(std::uint32_t digest, Bytes key, const Bytes &data) {
    std::uint8_t out[XQ_DIGEST_MAX_OUT];
    std::uint32_t outLen = 0;
    if (key.size() > 64) {
        XQ_DigestBlock(out, &outLen, key.data(), static_cast<std::uint32_t>(key.size()), digest);
        key.assign(out, out + outLen);
    }
    key.resize(64, 0);
    Bytes inner(64), outer(64);
    for (int i = 0; i < 64; ++i) {
        inner[i] = key[i] ^ 0x36;
        outer[i] = key[i] ^ 0x5c;
    }
    inner.insert(inner.end(), data.begin(), data.end());
    XQ_DigestBlock(out, &outLen, inner.data(), static_cast<std::uint32_t>(inner.size()), digest);
    outer.insert(outer.end(), out, out + outLen);
    XQ_DigestBlock(out, &outLen, outer.data(), static_cast<std::uint32_t>(outer.size()), digest);
    return ToHex(out, outLen);
}

struct KeyedDigest {
    std::uint32_t mac;
    std::uint32_t digest;
};
constexpr KeyedDigest kKeyed[] = {
    {XQ_HMAC_MD2, XQ_DIGEST_MD2},           {XQ_HMAC_MD5, XQ_DIGEST_MD5},
    {XQ_HMAC_RIPEMD128, XQ_DIGEST_RIPEMD128}, {XQ_HMAC_RIPEMD160, XQ_DIGEST_RIPEMD160},
    {XQ_HMAC_SHA1, XQ_DIGEST_SHA1},
};

// Key lengths around the 64-byte block (MD2 included: its block in HMAC is
// 64 bytes, not its own 16) and message lengths around block boundaries.
TEST(Hmac, MatchesDefinitionForEveryInnerDigest) {
    std::mt19937 rng(2104);
    for (const KeyedDigest &k : kKeyed) {
        for (std::size_t keyLen : {0u, 1u, 16u, 20u, 63u, 64u, 65u, 100u, 200u}) {
            for (std::size_t dataLen : {0u, 1u, 15u, 16u, 55u, 64u, 65u, 300u}) {
                SCOPED_TRACE(std::to_string(k.mac) + " key " + std::to_string(keyLen) + " data " +
                             std::to_string(dataLen));
                const Bytes key = RandomBytes(rng, keyLen);
                const Bytes data = RandomBytes(rng, dataLen);
                const std::string expected = DefinitionHex(k.digest, key, data);
                EXPECT_EQ(MacHex(k.mac, key, data), expected);
                EXPECT_EQ(MacStreamHex(k.mac, key, data, rng), expected);
            }
        }
    }
}

// A 64-byte key is used as it is; a 65-byte key is replaced by its digest,
// so it equals HMAC keyed with that digest.
TEST(Hmac, KeyOverOneBlockIsHashedFirst) {
    std::mt19937 rng(65);
    const Bytes data = RandomBytes(rng, 40);
    for (const KeyedDigest &k : kKeyed) {
        SCOPED_TRACE(k.mac);
        const Bytes key64 = RandomBytes(rng, 64);
        Bytes key65 = key64;
        key65.push_back(0x01);
        std::uint8_t hashed[XQ_DIGEST_MAX_OUT];
        std::uint32_t hashedLen = 0;
        ASSERT_EQ(XQ_DigestBlock(hashed, &hashedLen, key65.data(), 65, k.digest), XQ_OK);
        EXPECT_EQ(MacHex(k.mac, key65, data), MacHex(k.mac, Bytes(hashed, hashed + hashedLen), data));
        EXPECT_NE(MacHex(k.mac, key64, data), MacHex(k.mac, key65, data));
        // Short keys are zero-extended to the block: the same key padded to
        // 64 bytes with zeros gives the same MAC.
        const Bytes key20(key64.begin(), key64.begin() + 20);
        Bytes key20Extended = key20;
        key20Extended.resize(64, 0);
        EXPECT_EQ(MacHex(k.mac, key20, data), MacHex(k.mac, key20Extended, data));
    }
}

// The MAC length and padding arguments mean nothing to the keyed digests:
// 425 returns all 20 bytes whatever length was asked for.
TEST(Hmac, MacBlockIgnoresRequestedLength) {
    const Bytes key = Text("key");
    const Bytes data = Text("The quick brown fox jumps over the lazy dog");
    std::uint8_t out[32];
    std::memset(out, 0xEE, sizeof out);
    std::uint32_t outLen = 8;
    ASSERT_EQ(XQ_MacBlock(out, &outLen, data.data(), static_cast<std::uint32_t>(data.size()),
                          key.data(), 3, nullptr, 77, XQ_HMAC_RIPEMD160),
              XQ_OK);
    EXPECT_EQ(outLen, 20u);
    EXPECT_EQ(out[20], 0xEE);
    EXPECT_EQ(ToHex(out, 20), DefinitionHex(XQ_DIGEST_RIPEMD160, key, data));

    // XQ_MacInit accepts any key length, MAC length and padding here.
    MacContext ctx;
    EXPECT_EQ(XQ_MacInit(&ctx, key.data(), 3, nullptr, 0, 0, XQ_HMAC_SHA1), XQ_OK);
    EXPECT_EQ(XQ_MacInit(&ctx, key.data(), 3, nullptr, 99, 99, XQ_HMAC_MD2), XQ_OK);
}

// XQ_Mac on a keyed digest is its update entry: the same as XQ_MacUpdate.
TEST(Hmac, RawMacFeedsTheDigest) {
    const Bytes key = Text("Jefe");
    const Bytes data = Text("what do ya want for nothing?");
    MacContext ctx;
    ASSERT_EQ(XQ_MacInit(&ctx, key.data(), 4, nullptr, 0, 0, XQ_HMAC_MD5), XQ_OK);
    ASSERT_EQ(XQ_Mac(&ctx, data.data(), 13), XQ_OK);
    ASSERT_EQ(XQ_Mac(&ctx, data.data() + 13, 15), XQ_OK);
    std::uint8_t out[16];
    std::uint32_t outLen = 0;
    ASSERT_EQ(XQ_MacFinal(&ctx, out, &outLen), XQ_OK);
    EXPECT_EQ(ToHex(out, outLen), "750c783e6ab0b503eaa86e310a5db738");
}

// The embedded digest context sits 148 bytes into the algorithm state, with
// no hole before it on either build.
TEST(Hmac, DigestContextFollowsThePads) {
    const Bytes key = Text("Jefe");
    MacContext ctx;
    ASSERT_EQ(XQ_MacInit(&ctx, key.data(), 4, nullptr, 0, 0, XQ_HMAC_RIPEMD160), XQ_OK);
    const std::size_t digest = (sizeof(void *) == 4 ? 28 : 40) + 148;
    std::uint32_t id;
    std::memcpy(&id, ctx.bytes + digest, 4);
    EXPECT_EQ(id, XQ_DIGEST_RIPEMD160);
    EXPECT_EQ(ctx.bytes[digest - 64], 'J' ^ 0x5C);  // outer pad ends the pads
}

// Init clears the whole context, so what it held before leaves no trace:
// a context full of another key's state and one full of zeros hold the same
// bytes after Init, Update and Final, for keys used as they are and keys
// hashed first.
TEST(Hmac, ContextBytesDoNotDependOnWhatItHeld) {
    std::mt19937 rng(2104);
    const Bytes data = RandomBytes(rng, 100);
    for (std::uint32_t id : {XQ_HMAC_MD2, XQ_HMAC_MD5, XQ_HMAC_RIPEMD128, XQ_HMAC_RIPEMD160,
                             XQ_HMAC_SHA1}) {
        for (std::size_t keyLen : {0u, 20u, 64u, 65u, 130u}) {
            const Bytes key = RandomBytes(rng, keyLen);
            const auto n = static_cast<std::uint32_t>(keyLen);
            MacContext fresh, used;
            std::memset(&fresh, 0, sizeof fresh);
            std::memset(&used, 0xA5, sizeof used);
            const Bytes other = RandomBytes(rng, 90);
            ASSERT_EQ(XQ_MacInit(&used, other.data(), 90, nullptr, 0, 0, XQ_HMAC_SHA1), XQ_OK);
            ASSERT_EQ(XQ_MacUpdate(&used, data.data(), 33), XQ_OK);
            ASSERT_EQ(XQ_MacInit(&fresh, key.data(), n, nullptr, 0, 0, id), XQ_OK);
            ASSERT_EQ(XQ_MacInit(&used, key.data(), n, nullptr, 0, 0, id), XQ_OK);
            EXPECT_EQ(std::memcmp(&fresh, &used, sizeof fresh), 0) << id << " key " << keyLen;
            ASSERT_EQ(XQ_MacUpdate(&fresh, data.data(), 100), XQ_OK);
            ASSERT_EQ(XQ_MacUpdate(&used, data.data(), 100), XQ_OK);
            std::uint8_t out1[XQ_DIGEST_MAX_OUT], out2[XQ_DIGEST_MAX_OUT];
            std::uint32_t len1 = 0, len2 = 0;
            ASSERT_EQ(XQ_MacFinal(&fresh, out1, &len1), XQ_OK);
            ASSERT_EQ(XQ_MacFinal(&used, out2, &len2), XQ_OK);
            EXPECT_EQ(std::memcmp(&fresh, &used, sizeof fresh), 0) << id << " key " << keyLen;
            EXPECT_EQ(ToHex(out1, len1), ToHex(out2, len2));
        }
    }
}

#ifdef XQ_HAVE_OPENSSL
TEST(Hmac, AgreesWithOpenSsl) {
    struct Pair {
        std::uint32_t mac;
        const EVP_MD *(*md)();
    };
    const Pair pairs[] = {{XQ_HMAC_MD5, EVP_md5}, {XQ_HMAC_SHA1, EVP_sha1},
                          {XQ_HMAC_RIPEMD160, EVP_ripemd160}};
    // RIPEMD-160 lives in the legacy provider of some OpenSSL 3 builds.
    OSSL_PROVIDER *legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER *deflt = OSSL_PROVIDER_load(nullptr, "default");
    std::mt19937 rng(1997);
    for (const Pair &p : pairs) {
        unsigned char probe[EVP_MAX_MD_SIZE];
        unsigned int probeLen = 0;
        if (HMAC(p.md(), "k", 1, probe, 0, probe, &probeLen) == nullptr) continue;
        for (int trial = 0; trial < 60; ++trial) {
            const Bytes key = RandomBytes(rng, rng() % 140);
            const Bytes data = RandomBytes(rng, rng() % 400);
            unsigned char ref[EVP_MAX_MD_SIZE];
            unsigned int refLen = 0;
            ASSERT_NE(HMAC(p.md(), key.data(), static_cast<int>(key.size()), data.data(),
                           data.size(), ref, &refLen),
                      nullptr);
            SCOPED_TRACE(std::to_string(p.mac) + " key " + std::to_string(key.size()));
            EXPECT_EQ(MacStreamHex(p.mac, key, data, rng), ToHex(ref, refLen));
        }
    }
    if (legacy != nullptr) OSSL_PROVIDER_unload(legacy);
    if (deflt != nullptr) OSSL_PROVIDER_unload(deflt);
}
#endif

}  // namespace
