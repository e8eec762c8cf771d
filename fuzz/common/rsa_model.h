// The bare RSA operation over the key-record layouts as xq32.h documents it,
// computed with OpenSSL's BIGNUM: the model of XQ_RSAEncrypt/XQ_RSADecrypt
// for any record, key or not.  Also the fixed keys of rsa_keys.h laid out in
// the public record and the five private layouts.
#ifndef XQ32_FUZZ_COMMON_RSA_MODEL_H
#define XQ32_FUZZ_COMMON_RSA_MODEL_H

#include <openssl/bn.h>
#include <xq32.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/fuzz.h"
#include "common/rsa_keys.h"

namespace xqfuzz {

// Where each number lies in a record of each length: offset and width, a
// width of 0 where the layout has no such field (include/xq32.h).
struct RecordLayout {
    std::uint32_t length;
    std::size_t n[2], e[2], d[2], p[2], q[2], dp[2], dq[2], qinv[2];
};

inline constexpr RecordLayout kLayouts[] = {
    {514, {2, 256}, {258, 256}, {258, 256}, {}, {}, {}, {}, {}},  // public record or 514
    {642, {}, {}, {2, 256}, {258, 128}, {386, 128}, {}, {}, {514, 128}},
    {644, {}, {}, {}, {2, 128}, {130, 128}, {258, 128}, {386, 128}, {514, 128}},
    {1154, {2, 256}, {258, 256}, {514, 256}, {770, 128}, {898, 128}, {}, {}, {1026, 128}},
    {1410, {2, 256}, {258, 256}, {514, 256}, {770, 128}, {898, 128}, {1026, 128}, {1154, 128},
     {1282, 128}},
};

inline const RecordLayout *FindLayout(std::uint32_t length) {
    for (const RecordLayout &l : kLayouts)
        if (l.length == length) return &l;
    return nullptr;
}

struct BnDeleter {
    void operator()(BIGNUM *b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

inline Bn BnOf(const std::uint8_t *p, std::size_t n) {
    return Bn(BN_bin2bn(p, static_cast<int>(n), nullptr));
}
inline Bn BnNew() { return Bn(BN_new()); }
inline Bn BnField(const Bytes &record, const std::size_t (&field)[2]) {
    return BnOf(record.data() + field[0], field[1]);
}
inline Bn BnHex(const char *hex) {
    BIGNUM *b = nullptr;
    BN_hex2bn(&b, hex);
    return Bn(b);
}

// r = a mod m, r = a^e mod m as the library's arithmetic gives them: any
// base to the exponent 0 is 1, with modulus 1 too; otherwise both are 0 for
// m = 1.
inline Bn Mod(const BIGNUM *a, const BIGNUM *m, BN_CTX *ctx) {
    Bn r = BnNew();
    XQ_FUZZ_CHECK(BN_nnmod(r.get(), a, m, ctx) == 1);
    return r;
}
inline Bn ModExp(const BIGNUM *a, const BIGNUM *e, const BIGNUM *m, BN_CTX *ctx) {
    Bn r = BnNew();
    if (BN_is_zero(e)) {
        XQ_FUZZ_CHECK(BN_one(r.get()) == 1);
        return r;
    }
    if (BN_is_one(m)) return r;  // BN_new is 0
    XQ_FUZZ_CHECK(BN_mod_exp(r.get(), a, e, m, ctx) == 1);
    return r;
}

struct RsaResult {
    std::uint32_t status = XQ_OK;
    Bytes out;  // 256 bytes, right-aligned
    std::uint32_t outLen = 0;
};

// The operation on a record of the given length.  isPublic: XQ_RSAEncrypt
// (only 514 bytes, status 143 otherwise); else XQ_RSADecrypt (144 for an
// unknown length).
inline RsaResult RsaModel(bool isPublic, const Bytes &in, const Bytes &record) {
    RsaResult r;
    if (in.empty() || in.size() > 256) return {XQ_ERR_RSA_DATA, {}, 0};
    const auto length = static_cast<std::uint32_t>(record.size());
    if (isPublic && length != XQ_RSA_PUBLIC_KEY_SIZE) return {XQ_ERR_PUBKEY_LEN, {}, 0};
    const RecordLayout *layout = FindLayout(length);
    if (layout == nullptr) return {XQ_ERR_PRIVKEY_LEN, {}, 0};

    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
    const Bn x = BnOf(in.data(), in.size());
    const Bn exponent = layout->d[1] != 0 ? BnField(record, layout->d) : BnNew();
    Bn y;
    if (layout->n[1] != 0) {
        const Bn n = BnField(record, layout->n);
        if (BN_cmp(x.get(), n.get()) >= 0 || BN_cmp(exponent.get(), n.get()) >= 0)
            return {XQ_ERR_RSA_DATA, {}, 0};
    }
    if (layout->p[1] == 0) {
        y = ModExp(x.get(), exponent.get(), BnField(record, layout->n).get(), ctx.get());
    } else {
        const Bn p = BnField(record, layout->p), q = BnField(record, layout->q);
        const Bn qinv = BnField(record, layout->qinv);
        const bool stored = layout->dp[1] != 0;
        const int smallest = stored ? 1 : 2;
        if (BN_cmp(p.get(), BN_value_one()) < 0 || BN_cmp(q.get(), BN_value_one()) < 0 ||
            (smallest == 2 && (BN_is_one(p.get()) || BN_is_one(q.get()))))
            return {XQ_ERR_RSA_DATA, {}, 0};
        Bn dp, dq;
        if (stored) {
            dp = BnField(record, layout->dp);
            dq = BnField(record, layout->dq);
        } else {
            Bn p1 = BnNew(), q1 = BnNew();
            BN_sub(p1.get(), p.get(), BN_value_one());
            BN_sub(q1.get(), q.get(), BN_value_one());
            dp = Mod(exponent.get(), p1.get(), ctx.get());
            dq = Mod(exponent.get(), q1.get(), ctx.get());
        }
        // Garner: h = (m1 - m2) * qinv mod p, y = m2 + q * h.
        const Bn m1 = ModExp(Mod(x.get(), p.get(), ctx.get()).get(), dp.get(), p.get(), ctx.get());
        const Bn m2 = ModExp(Mod(x.get(), q.get(), ctx.get()).get(), dq.get(), q.get(), ctx.get());
        Bn h = BnNew();
        XQ_FUZZ_CHECK(BN_mod_sub(h.get(), m1.get(), m2.get(), p.get(), ctx.get()) == 1);
        XQ_FUZZ_CHECK(BN_mod_mul(h.get(), h.get(), qinv.get(), p.get(), ctx.get()) == 1);
        if (BN_is_one(p.get())) BN_zero(h.get());
        y = BnNew();
        XQ_FUZZ_CHECK(BN_mul(y.get(), q.get(), h.get(), ctx.get()) == 1);
        XQ_FUZZ_CHECK(BN_add(y.get(), y.get(), m2.get()) == 1);
    }
    XQ_FUZZ_CHECK(BN_num_bytes(y.get()) <= 256);
    r.out.assign(256, 0);
    BN_bn2binpad(y.get(), r.out.data(), 256);
    r.outLen = BN_is_zero(y.get()) ? 1 : static_cast<std::uint32_t>(BN_num_bytes(y.get()));
    return r;
}

// A fixed key in every layout: index 0 is the public record, then 514, 642,
// 644, 1154, 1410.
struct KeyRecords {
    unsigned bits;
    Bytes modulus;  // (bits + 7) / 8 bytes
    Bytes records[6];
};

inline void PutHex(Bytes &record, const std::size_t (&field)[2], const char *hex) {
    if (field[1] == 0) return;
    const Bn v = BnHex(hex);
    BN_bn2binpad(v.get(), record.data() + field[0], static_cast<int>(field[1]));
}

inline KeyRecords MakeKeyRecords(const RsaKeyHex &k) {
    KeyRecords r;
    r.bits = k.bits;
    r.modulus.resize((k.bits + 7) / 8);
    BN_bn2binpad(BnHex(k.n).get(), r.modulus.data(), static_cast<int>(r.modulus.size()));
    for (std::size_t i = 0; i < 6; ++i) {
        const RecordLayout &l = kLayouts[i == 0 ? 0 : i - 1];
        Bytes &rec = r.records[i];
        rec.assign(l.length, 0);
        rec[0] = static_cast<std::uint8_t>(k.bits >> 8);
        rec[1] = static_cast<std::uint8_t>(k.bits);
        PutHex(rec, l.n, k.n);
        if (i == 0) {
            PutHex(rec, l.e, k.e);
            continue;
        }
        if (l.length != 514) PutHex(rec, l.e, k.e);
        PutHex(rec, l.d, k.d);
        PutHex(rec, l.p, k.p);
        PutHex(rec, l.q, k.q);
        PutHex(rec, l.dp, k.dp);
        PutHex(rec, l.dq, k.dq);
        PutHex(rec, l.qinv, k.qinv);
    }
    return r;
}

}  // namespace xqfuzz

#endif  // XQ32_FUZZ_COMMON_RSA_MODEL_H
