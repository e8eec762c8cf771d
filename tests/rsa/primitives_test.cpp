// The bare RSA primitives: one OpenSSL-generated key in all five private
// layouts against OpenSSL's raw (unpadded) RSA, the status table, the
// checks' order, and what is written.
#include <gtest/gtest.h>
#include <xq32.h>

#include <cstring>
#include <map>
#include <vector>

#include "rsa/rsa.h"

#ifdef XQ_HAVE_OPENSSL
#include "rsa_records.h"
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// Small hand-made key: p = 61, q = 53, n = 3233, e = 17, d = 2753
// (the textbook example), in every layout.
struct TinyKey {
    Bytes pub = Bytes(514, 0), priv514 = Bytes(514, 0), priv642 = Bytes(642, 0),
          priv644 = Bytes(644, 0), priv1154 = Bytes(1154, 0), priv1410 = Bytes(1410, 0);

    static void Put(Bytes &record, std::size_t offset, std::size_t width, std::uint32_t value) {
        for (std::size_t i = 0; i < 4 && i < width; ++i)
            record[offset + width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    TinyKey() {
        const std::uint32_t n = 3233, e = 17, d = 2753, p = 61, q = 53;
        const std::uint32_t dp = d % (p - 1), dq = d % (q - 1), qinv = 38;  // 53 * 38 = 1 mod 61
        for (Bytes *r : {&pub, &priv514, &priv642, &priv644, &priv1154, &priv1410}) Put(*r, 0, 2, 12);
        Put(pub, 2, 256, n), Put(pub, 258, 256, e);
        Put(priv514, 2, 256, n), Put(priv514, 258, 256, d);
        Put(priv642, 2, 256, d), Put(priv642, 258, 128, p), Put(priv642, 386, 128, q),
            Put(priv642, 514, 128, qinv);
        Put(priv644, 2, 128, p), Put(priv644, 130, 128, q), Put(priv644, 258, 128, dp),
            Put(priv644, 386, 128, dq), Put(priv644, 514, 128, qinv);
        Put(priv1154, 2, 256, n), Put(priv1154, 258, 256, e), Put(priv1154, 514, 256, d),
            Put(priv1154, 770, 128, p), Put(priv1154, 898, 128, q), Put(priv1154, 1026, 128, qinv);
        Put(priv1410, 2, 256, n), Put(priv1410, 258, 256, e), Put(priv1410, 514, 256, d),
            Put(priv1410, 770, 128, p), Put(priv1410, 898, 128, q), Put(priv1410, 1026, 128, dp),
            Put(priv1410, 1154, 128, dq), Put(priv1410, 1282, 128, qinv);
    }
    std::vector<const Bytes *> Private() const {
        return {&priv514, &priv642, &priv644, &priv1154, &priv1410};
    }
};

using Primitive = std::uint32_t(XQ_CALL *)(uint8_t *, uint32_t *, const uint8_t *, uint32_t,
                                           const uint8_t *, uint32_t);

struct Outcome {
    std::uint32_t status;
    Bytes out;
    std::uint32_t outLen;
};

constexpr std::uint32_t kWhole = 0xFFFFFFFF;  // the length of the vector

Outcome Call(Primitive fn, const Bytes &in, const Bytes &key, std::uint32_t keyLen = kWhole,
            std::uint32_t inLen = kWhole) {
    Outcome o{0, Bytes(256, 0xAA), 0xDEADBEEF};
    o.status = fn(o.out.data(), &o.outLen, in.data(),
                  inLen == kWhole ? static_cast<std::uint32_t>(in.size()) : inLen, key.data(),
                  keyLen == kWhole ? static_cast<std::uint32_t>(key.size()) : keyLen);
    return o;
}

Bytes Right(std::uint32_t value) {  // 256-byte right-aligned field
    Bytes out(256, 0);
    for (int i = 0; i < 4; ++i) out[255 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    return out;
}

void ExpectFailed(const Outcome &o, std::uint32_t status) {
    EXPECT_EQ(o.status, status);
    EXPECT_EQ(o.out, Bytes(256, 0xAA));
    EXPECT_EQ(o.outLen, 0xDEADBEEFu);
}

TEST(RsaTinyKey, EveryLayoutInvertsThePublicOperation) {
    const TinyKey key;
    const Outcome c = Call(XQ_RSAEncrypt, {65}, key.pub);
    ASSERT_EQ(c.status, XQ_OK);
    EXPECT_EQ(c.out, Right(2790));  // 65^17 mod 3233
    EXPECT_EQ(c.outLen, 2u);
    const Bytes cipher(c.out.end() - c.outLen, c.out.end());
    for (const Bytes *priv : key.Private()) {
        SCOPED_TRACE(priv->size());
        const Outcome d = Call(XQ_RSADecrypt, cipher, *priv);
        ASSERT_EQ(d.status, XQ_OK);
        EXPECT_EQ(d.out, Right(65));
        EXPECT_EQ(d.outLen, 1u);
    }
}

TEST(RsaStatus, EmptyInputFailsBeforeTheKeyLengthIsLookedAt) {
    const TinyKey key;
    for (Primitive fn : {XQ_RSAEncrypt, XQ_RSAVerify, XQ_RSADecrypt, XQ_RSASign})
        for (std::uint32_t keyLen : {1u, 514u, 1410u})
            ExpectFailed(Call(fn, {0x05}, key.priv1410, keyLen, 0), XQ_ERR_RSA_DATA);
}

TEST(RsaStatus, InputLongerThan256BytesIsRejected) {
    const TinyKey key;
    const Bytes in(257, 0);  // numerically 0, yet no room for it
    for (Primitive fn : {XQ_RSAEncrypt, XQ_RSAVerify})
        ExpectFailed(Call(fn, in, key.pub), XQ_ERR_RSA_DATA);
    for (Primitive fn : {XQ_RSADecrypt, XQ_RSASign})
        ExpectFailed(Call(fn, in, key.priv644), XQ_ERR_RSA_DATA);
}

TEST(RsaStatus, KeyLengthsOutsideTheLayouts) {
    const TinyKey key;
    for (Primitive fn : {XQ_RSAEncrypt, XQ_RSAVerify})
        for (std::uint32_t keyLen : {0u, 513u, 515u, 642u, 1410u})
            ExpectFailed(Call(fn, {0x05}, key.priv1410, keyLen), XQ_ERR_PUBKEY_LEN);
    for (Primitive fn : {XQ_RSADecrypt, XQ_RSASign})
        for (std::uint32_t keyLen : {0u, 513u, 515u, 643u, 1155u, 1409u, 1411u})
            ExpectFailed(Call(fn, {0x05}, key.priv1410, keyLen), XQ_ERR_PRIVKEY_LEN);
}

TEST(RsaStatus, InputMustBeBelowTheModulusWhereTheLayoutCarriesIt) {
    const TinyKey key;
    const Bytes n = {0x0C, 0xA1}, nMinus1 = {0x0C, 0xA0};
    ExpectFailed(Call(XQ_RSAEncrypt, n, key.pub), XQ_ERR_RSA_DATA);
    ExpectFailed(Call(XQ_RSAVerify, n, key.pub), XQ_ERR_RSA_DATA);
    EXPECT_EQ(Call(XQ_RSAEncrypt, nMinus1, key.pub).status, XQ_OK);
    for (const Bytes *priv : {&key.priv514, &key.priv1154, &key.priv1410}) {
        SCOPED_TRACE(priv->size());
        ExpectFailed(Call(XQ_RSADecrypt, n, *priv), XQ_ERR_RSA_DATA);
        ExpectFailed(Call(XQ_RSASign, n, *priv), XQ_ERR_RSA_DATA);
        const Outcome o = Call(XQ_RSADecrypt, nMinus1, *priv);
        EXPECT_EQ(o.status, XQ_OK);
        EXPECT_EQ(o.out, Right(3232));  // (-1)^d with d odd
    }
    // Layouts 642 and 644 carry no modulus: the input is taken modulo n.
    const Bytes nPlus5 = {0x0C, 0xA6}, five = {0x05};
    for (const Bytes *priv : {&key.priv642, &key.priv644}) {
        SCOPED_TRACE(priv->size());
        const Outcome big = Call(XQ_RSADecrypt, nPlus5, *priv);
        EXPECT_EQ(big.status, XQ_OK);
        EXPECT_EQ(big.out, Call(XQ_RSADecrypt, five, *priv).out);
    }
}

TEST(RsaStatus, ExponentMustBeBelowTheModulus) {
    TinyKey key;
    Bytes pub = key.pub;
    pub[512] = 0x0C, pub[513] = 0xA1;  // e = n
    ExpectFailed(Call(XQ_RSAEncrypt, {0x05}, pub), XQ_ERR_RSA_DATA);
    TinyKey::Put(key.priv514, 258, 256, 3233);
    TinyKey::Put(key.priv1154, 514, 256, 4000);
    TinyKey::Put(key.priv1410, 514, 256, 3233);
    for (const Bytes *priv : {&key.priv514, &key.priv1154, &key.priv1410})
        ExpectFailed(Call(XQ_RSADecrypt, {0x05}, *priv), XQ_ERR_RSA_DATA);
}

TEST(RsaStatus, RecordsWithoutAUsablePrimeAreRejected) {
    // A prime of 0 would reduce modulo zero in every layout; a prime of 1
    // would reduce d modulo p - 1 = 0 in the layouts that derive the prime
    // exponents from d (642, 1154).  Such a record cannot be a key.
    struct Case {
        std::size_t length, offset;
        std::uint32_t value;
    };
    const Case cases[] = {
        {642, 258, 0},  {642, 258, 1},  {642, 386, 0},  {642, 386, 1},  {644, 2, 0},
        {644, 130, 0},  {1154, 770, 0}, {1154, 770, 1}, {1154, 898, 1}, {1410, 898, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " at " << c.offset << " = " << c.value);
        TinyKey key;
        Bytes record;
        for (const Bytes *priv : key.Private())
            if (priv->size() == c.length) record = *priv;
        TinyKey::Put(record, c.offset, 128, c.value);
        ExpectFailed(Call(XQ_RSADecrypt, {0x05}, record), XQ_ERR_RSA_DATA);
    }
}

TEST(RsaOutput, StoredExponentLayoutsComputeWithAPrimeOfOne) {
    // Layouts 644 and 1410 use the stored prime exponents, so a prime of 1
    // reduces nothing modulo zero: the Chinese remainder method gives its
    // defined result.  Input 5, dp = 53, dq = 49, coefficient 38:
    // p = 1: m1 = 0, m2 = 5^49 mod 53 = 14, h = 0, result 14;
    // q = 1: m1 = 5^53 mod 61, m2 = 0, h = m1 * 38 mod 61 = 51, result 51.
    struct Case {
        std::size_t length, offset;
        std::uint32_t result;
    };
    const Case cases[] = {{644, 2, 14}, {644, 130, 51}, {1410, 770, 14}, {1410, 898, 51}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " at " << c.offset);
        TinyKey key;
        Bytes record = c.length == 644 ? key.priv644 : key.priv1410;
        TinyKey::Put(record, c.offset, 128, 1);
        const Outcome o = Call(XQ_RSADecrypt, {0x05}, record);
        EXPECT_EQ(o.status, XQ_OK);
        EXPECT_EQ(o.out, Right(c.result));
        EXPECT_EQ(o.outLen, 1u);
    }
}

// The Chinese remainder method of the key records on 64-bit integers, as
// an independent reference for tiny records: m1 = (c mod p)^dp mod p,
// m2 = (c mod q)^dq mod q; m1 if m1 = m2; else h = m1 - (m2 mod p), plus p
// if negative, h = h qinv mod p, and m2 + q h.
std::uint64_t TinyCrt(std::uint64_t c, std::uint64_t p, std::uint64_t q, std::uint64_t dp,
                      std::uint64_t dq, std::uint64_t qinv) {
    const auto power = [](std::uint64_t b, std::uint64_t e, std::uint64_t m) {  // m > 1
        std::uint64_t r = 1;
        for (b %= m; e != 0; e >>= 1, b = b * b % m)
            if (e & 1) r = r * b % m;
        return r;
    };
    const std::uint64_t m1 = power(c % p, dp, p), m2 = power(c % q, dq, q);
    if (m1 == m2) return m1;
    const std::int64_t diff = static_cast<std::int64_t>(m1) - static_cast<std::int64_t>(m2 % p);
    const std::uint64_t h = static_cast<std::uint64_t>(diff < 0 ? diff + static_cast<std::int64_t>(p) : diff);
    return m2 + q * (h * (qinv % p) % p);
}

TEST(RsaOutput, RecordsThatAreNoKeyGiveTheMethodsResult) {
    // Tiny records, most of them no key: composite, even or equal primes, a
    // coefficient or prime exponent at or above its prime, zero exponents,
    // inputs that are multiples of p or give m1 = m2.  Every layout with
    // the primes must give the method's result (for 642 and 1154 with the
    // exponents derived from d).
    struct Case {
        std::uint32_t p, q, dp, dq, qinv, d, c;
    };
    const Case cases[] = {
        {61, 53, 53, 49, 38, 2753, 5},      // the key itself
        {61, 53, 113, 49, 99, 2753, 5},     // dp + (p - 1), qinv + p
        {61, 53, 0, 0, 0, 0, 5},            // zero exponents and coefficient
        {61, 61, 7, 7, 1, 7, 1234},         // p = q: m1 = m2
        {62, 53, 5, 7, 11, 99, 1000},       // even p
        {61, 54, 5, 7, 11, 99, 1000},       // even q
        {91, 85, 17, 23, 40, 1001, 4321},   // composite primes
        {61, 53, 53, 49, 38, 2753, 61 * 9}, // c a multiple of p: m1 = 0
        {3, 5, 1, 1, 2, 7, 2},              // small primes, m1 = m2 = c
        {53, 61, 49, 53, 15, 2753, 3000},   // the primes the other way round
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "p " << k.p << " q " << k.q << " c " << k.c);
        const std::uint32_t n = k.p * k.q + 1;  // above c and d: the range checks pass
        TinyKey key;
        Bytes r642 = key.priv642, r644 = key.priv644, r1154 = key.priv1154, r1410 = key.priv1410;
        TinyKey::Put(r642, 2, 256, k.d), TinyKey::Put(r642, 258, 128, k.p);
        TinyKey::Put(r642, 386, 128, k.q), TinyKey::Put(r642, 514, 128, k.qinv);
        TinyKey::Put(r644, 2, 128, k.p), TinyKey::Put(r644, 130, 128, k.q);
        TinyKey::Put(r644, 258, 128, k.dp), TinyKey::Put(r644, 386, 128, k.dq);
        TinyKey::Put(r644, 514, 128, k.qinv);
        TinyKey::Put(r1154, 2, 256, n), TinyKey::Put(r1154, 514, 256, k.d);
        TinyKey::Put(r1154, 770, 128, k.p), TinyKey::Put(r1154, 898, 128, k.q);
        TinyKey::Put(r1154, 1026, 128, k.qinv);
        TinyKey::Put(r1410, 2, 256, n), TinyKey::Put(r1410, 514, 256, k.d);
        TinyKey::Put(r1410, 770, 128, k.p), TinyKey::Put(r1410, 898, 128, k.q);
        TinyKey::Put(r1410, 1026, 128, k.dp), TinyKey::Put(r1410, 1154, 128, k.dq);
        TinyKey::Put(r1410, 1282, 128, k.qinv);
        const Bytes in = {static_cast<std::uint8_t>(k.c >> 8), static_cast<std::uint8_t>(k.c)};
        const std::uint64_t stored = TinyCrt(k.c, k.p, k.q, k.dp, k.dq, k.qinv);
        const std::uint64_t derived = TinyCrt(k.c, k.p, k.q, k.d % (k.p - 1), k.d % (k.q - 1), k.qinv);
        for (const auto &[record, want] : {std::pair{&r644, stored}, std::pair{&r1410, stored},
                                           std::pair{&r642, derived}, std::pair{&r1154, derived}}) {
            SCOPED_TRACE(record->size());
            const Outcome o = Call(XQ_RSADecrypt, in, *record);
            ASSERT_EQ(o.status, XQ_OK);
            EXPECT_EQ(o.out, Right(static_cast<std::uint32_t>(want)));
        }
    }
}

TEST(RsaOutput, ZeroAndOneAndLeadingZeros) {
    const TinyKey key;
    const Outcome zero = Call(XQ_RSAEncrypt, {0x00}, key.pub);
    EXPECT_EQ(zero.status, XQ_OK);
    EXPECT_EQ(zero.outLen, 1u);
    EXPECT_EQ(zero.out, Bytes(256, 0));
    const Outcome one = Call(XQ_RSAEncrypt, {0x01}, key.pub);
    EXPECT_EQ(one.outLen, 1u);
    EXPECT_EQ(one.out, Right(1));
    Bytes wide(256, 0);
    wide[255] = 0x2A;
    for (const Bytes *priv : key.Private()) {
        const Outcome a = Call(XQ_RSADecrypt, {0x2A}, *priv);
        const Outcome b = Call(XQ_RSADecrypt, {0x00, 0x00, 0x2A}, *priv);
        const Outcome c = Call(XQ_RSADecrypt, wide, *priv);
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(a.out, c.out);
        EXPECT_EQ(a.outLen, b.outLen);
    }
}

#ifdef XQ_HAVE_OPENSSL

class RsaAgainstOpenSsl : public testing::TestWithParam<int> {
protected:
    static std::map<int, xqtest::RsaRecords> &Keys() {
        static std::map<int, xqtest::RsaRecords> keys;
        return keys;
    }
    const xqtest::RsaRecords &Key() {
        auto &keys = Keys();
        auto it = keys.find(GetParam());
        if (it == keys.end()) it = keys.emplace(GetParam(), xqtest::GenerateRsaRecords(GetParam())).first;
        return it->second;
    }
};

TEST_P(RsaAgainstOpenSsl, AllLayoutsEqualOpenSslRawRsa) {
    const xqtest::RsaRecords &key = Key();
    const std::size_t k = key.modulusBytes;
    // Inputs: small, random below n, n - 1.
    std::vector<Bytes> inputs = {{0x02}, key.RandomBelowModulus(), key.RandomBelowModulus(),
                                 key.ModulusMinusOne()};
    for (const Bytes &in : inputs) {
        const Bytes expectedPrivate = key.OpenSslPrivate(in);
        const Bytes expectedPublic = key.OpenSslPublic(in);
        for (const Bytes *priv : key.Private()) {
            SCOPED_TRACE(priv->size());
            for (Primitive fn : {XQ_RSADecrypt, XQ_RSASign}) {
                const Outcome o = Call(fn, in, *priv);
                ASSERT_EQ(o.status, XQ_OK);
                EXPECT_EQ(Bytes(o.out.end() - k, o.out.end()), expectedPrivate);
                EXPECT_EQ(Bytes(o.out.begin(), o.out.end() - k), Bytes(256 - k, 0));
                EXPECT_EQ(o.outLen, xqtest::SignificantLength(expectedPrivate));
            }
        }
        for (Primitive fn : {XQ_RSAEncrypt, XQ_RSAVerify}) {
            const Outcome o = Call(fn, in, key.pub);
            ASSERT_EQ(o.status, XQ_OK);
            EXPECT_EQ(Bytes(o.out.end() - k, o.out.end()), expectedPublic);
            EXPECT_EQ(o.outLen, xqtest::SignificantLength(expectedPublic));
        }
    }
}

TEST_P(RsaAgainstOpenSsl, ModulusItselfIsRejected) {
    const xqtest::RsaRecords &key = Key();
    Bytes n = key.ModulusMinusOne();
    for (std::size_t i = n.size(); i-- > 0 && ++n[i] == 0;) {
    }
    ExpectFailed(Call(XQ_RSAEncrypt, n, key.pub), XQ_ERR_RSA_DATA);
    for (const Bytes *priv : {&key.priv514, &key.priv1154, &key.priv1410})
        ExpectFailed(Call(XQ_RSADecrypt, n, *priv), XQ_ERR_RSA_DATA);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RsaAgainstOpenSsl, testing::Values(512, 1024, 2048),
                         [](const testing::TestParamInfo<int> &info) {
                             return "Bits" + std::to_string(info.param);
                         });

TEST(RsaOutput, SmallKeyLeavesAtLeast192LeadingZeros) {
    const xqtest::RsaRecords key = xqtest::GenerateRsaRecords(512);
    for (int i = 0; i < 8; ++i) {
        const Bytes in = key.RandomBelowModulus();
        const Outcome o = Call(XQ_RSADecrypt, in, key.priv1410);
        ASSERT_EQ(o.status, XQ_OK);
        EXPECT_EQ(Bytes(o.out.begin(), o.out.begin() + 192), Bytes(192, 0));
        EXPECT_LE(o.outLen, 64u);
    }
}

#endif  // XQ_HAVE_OPENSSL

}  // namespace
