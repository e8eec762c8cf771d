// DSA: XQ_DSAParamsLoad with byte strings of 0 to 300 bytes (real
// parameters, shifted, with leading zeros, damaged, or arbitrary);
// XQ_DSAVerify with arbitrary signatures (r and s of any value, the edges
// 0, 1, q - 1, q, q + 1, and real signatures damaged), any data of 0 to 300
// bytes and public records real or hostile (fields of any value, p even,
// 0 or 1, q composite); XQ_DSASign and XQ_DSAKeyGen with the fixed keys and
// with loaded parameters.  Model: the documented checks in order and
// FIPS 186 verification computed with OpenSSL's BIGNUM (w = s^-1 mod q,
// v = (g^(m w) y^(r w) mod p) mod q), the contracts of a zero or unit
// modulus as the big-number layer documents them; signatures made by the
// library must verify under the model, keys must satisfy y = g^x mod p.
#include <xq32.h>

#include <openssl/bn.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "common/dl_keys.h"
#include "common/fuzz.h"
#include "common/rsa_model.h"

namespace {

using namespace xqfuzz;

struct DsaKey {
    Bytes p, q, g, y, x;  // 256-byte fields
};
std::vector<DsaKey> gKeys;

using Ctx = std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)>;

Bytes Field(const char *hex) {
    const Bn v = BnHex(hex);
    Bytes f(256, 0);
    BN_bn2binpad(v.get(), f.data(), 256);
    return f;
}
Bytes Field(const BIGNUM *v) {
    Bytes f(256, 0);
    XQ_FUZZ_CHECK(BN_num_bytes(v) <= 256);
    BN_bn2binpad(v, f.data(), 256);
    return f;
}
Bn Num(const Bytes &b) { return BnOf(b.data(), b.size()); }
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &b : parts) out.insert(out.end(), b.begin(), b.end());
    return out;
}
Bytes Slice(const Bytes &b, std::size_t offset) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset),
                 b.begin() + static_cast<std::ptrdiff_t>(offset + 256));
}

// Mostly the 512-bit key: exponentiations of full width are slow under the
// sanitizers.
std::size_t PickKey(FuzzedDataProvider &in) {
    const unsigned r = in.ConsumeIntegralInRange<unsigned>(0, 15);
    return r < 11 ? 0 : r < 15 ? 1 : 2;
}

// A number near q, or anything.
Bytes Edge(FuzzedDataProvider &in, const Bytes &qField) {
    Bn v = Num(qField);
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: BN_zero(v.get()); break;
    case 1: BN_one(v.get()); break;
    case 2: BN_sub_word(v.get(), 1); break;
    case 3: break;  // q
    case 4: BN_add_word(v.get(), 1); break;
    case 5: {  // below q
        const Bytes r = TakeBytes(in, 32);
        Ctx ctx(BN_CTX_new(), BN_CTX_free);
        if (!BN_is_zero(v.get())) v = Mod(Num(r).get(), v.get(), ctx.get());
        break;
    }
    default: {
        const Bytes r = TakeBytes(in, 256);
        v = Num(r);
    }
    }
    return Field(v.get());
}

// XQ_DSAVerify as documented; `modelled` is false where q and s share a
// factor (a hostile q), where the inverse is not unique.
std::uint32_t VerifyModel(const Bytes &sig, const Bytes &data, const Bytes &pub, bool *modelled) {
    *modelled = true;
    if (data.size() > 256) return XQ_ERR_DATA_LEN;
    Ctx ctx(BN_CTX_new(), BN_CTX_free);
    const Bn p = Num(Slice(pub, 0)), q = Num(Slice(pub, 256)), g = Num(Slice(pub, 512)),
             y = Num(Slice(pub, 768)), r = Num(Slice(sig, 0)), s = Num(Slice(sig, 256));
    if (BN_is_zero(s.get()) || BN_cmp(s.get(), q.get()) >= 0) return XQ_ERR_DSA_S;
    if (BN_is_zero(r.get()) || BN_cmp(r.get(), q.get()) >= 0) return XQ_ERR_DSA_R;
    const Bn m = Num(data);
    Bn w = BnNew();
    if (BN_mod_inverse(w.get(), s.get(), q.get(), ctx.get()) == nullptr) {
        *modelled = false;
        return XQ_OK;
    }
    Bn u1 = BnNew(), u2 = BnNew(), v = BnNew();
    XQ_FUZZ_CHECK(BN_mod_mul(u1.get(), m.get(), w.get(), q.get(), ctx.get()) == 1);
    XQ_FUZZ_CHECK(BN_mod_mul(u2.get(), r.get(), w.get(), q.get(), ctx.get()) == 1);
    if (BN_cmp(p.get(), BN_value_one()) > 0) {
        const Bn v1 = ModExp(g.get(), u1.get(), p.get(), ctx.get());
        const Bn v2 = ModExp(y.get(), u2.get(), p.get(), ctx.get());
        XQ_FUZZ_CHECK(BN_mod_mul(v.get(), v1.get(), v2.get(), p.get(), ctx.get()) == 1);
        v = Mod(v.get(), q.get(), ctx.get());
    }  // a modulus of 0 or 1: both powers are 0
    return BN_cmp(v.get(), r.get()) == 0 ? XQ_OK : XQ_ERR_DSA_VERIFY;
}

void CheckVerify(const Bytes &sig, const Bytes &data, const Bytes &pub) {
    bool modelled = true;
    const std::uint32_t want = VerifyModel(sig, data, pub, &modelled);
    const Bytes s = sig, d = data, k = pub;
    const std::uint32_t got =
        XQ_DSAVerify(reinterpret_cast<const DsaSignature *>(s.data()), d.data(),
                     static_cast<std::uint32_t>(d.size()),
                     reinterpret_cast<const DsaPublicKey *>(k.data()));
    if (modelled)
        XQ_FUZZ_EQ(got, want);
    else
        XQ_FUZZ_CHECK(got == XQ_OK || got == XQ_ERR_DSA_VERIFY);
}

// A seeded generator (or, now and then, one that still owes seed bytes).
Bytes Random(FuzzedDataProvider &in, bool *seeded) {
    Bytes random(XQ_RANDOM_CONTEXT_SIZE, 0);
    *seeded = !OneIn(in, 16);
    const Bytes seed = TakeExactly(in, 20);
    XQ_FUZZ_EQ(XQ_RandomInit(random.data(), 20, 0), static_cast<std::uint32_t>(XQ_OK));
    if (*seeded)
        XQ_FUZZ_EQ(XQ_RandomUpdate(random.data(), seed.data(), 20),
                   static_cast<std::uint32_t>(XQ_OK));
    return random;
}

// The library signs; the signature verifies under the model.
Bytes Sign(FuzzedDataProvider &in, const DsaKey &key, const Bytes &data, bool *ok) {
    bool seeded = true;
    Bytes random = Random(in, &seeded);
    const Bytes priv = Concat({key.p, key.q, key.g, key.x});
    Bytes sig(XQ_DSA_SIGNATURE_SIZE, 0x4D);
    const std::uint32_t s = XQ_DSASign(reinterpret_cast<DsaSignature *>(sig.data()), random.data(),
                                       data.data(), static_cast<std::uint32_t>(data.size()),
                                       reinterpret_cast<const DsaPrivateKey *>(priv.data()));
    *ok = s == XQ_OK;
    if (data.size() > 256) {
        XQ_FUZZ_EQ(s, static_cast<std::uint32_t>(XQ_ERR_DATA_LEN));
    } else if (!seeded) {
        XQ_FUZZ_EQ(s, static_cast<std::uint32_t>(XQ_ERR_NOT_SEEDED));
    } else {
        XQ_FUZZ_EQ(s, static_cast<std::uint32_t>(XQ_OK));
        bool modelled = true;
        const Bytes pub = Concat({key.p, key.q, key.g, key.y});
        XQ_FUZZ_EQ(VerifyModel(sig, data, pub, &modelled), static_cast<std::uint32_t>(XQ_OK));
        XQ_FUZZ_CHECK(modelled);
        return sig;
    }
    XQ_FUZZ_EQ(sig, Bytes(XQ_DSA_SIGNATURE_SIZE, 0x4D));
    return sig;
}

void Verify(FuzzedDataProvider &in) {
    const DsaKey &key = gKeys[PickKey(in)];
    Bytes data = TakeBytes(in, OneIn(in, 8) ? 300 : 40);
    Bytes pub = Concat({key.p, key.q, key.g, key.y});
    Bytes sig;
    if (in.ConsumeBool()) {
        bool ok = false;
        sig = Sign(in, key, data, &ok);
        if (!ok) sig = TakeExactly(in, 512);
    } else {
        sig = Concat({Edge(in, key.q), Edge(in, key.q)});
    }
    // Damage to the signature, the data or the key.
    const int writes = in.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < writes; ++i) {
        Bytes &target = in.ConsumeBool() ? sig : in.ConsumeBool() || data.empty() ? pub : data;
        target[in.ConsumeIntegralInRange<std::size_t>(0, target.size() - 1)] ^=
            in.ConsumeIntegral<std::uint8_t>();
    }
    if (OneIn(in, 8)) {
        // A hostile field: any value, small ones likely.
        const std::size_t field = in.ConsumeIntegralInRange<std::size_t>(0, 3);
        const Bytes v = TakeBytes(in, OneIn(in, 4) ? 256 : 2);
        std::fill(pub.begin() + static_cast<std::ptrdiff_t>(256 * field),
                  pub.begin() + static_cast<std::ptrdiff_t>(256 * field + 256), 0);
        std::copy(v.begin(), v.end(),
                  pub.begin() + static_cast<std::ptrdiff_t>(256 * field + 256 - v.size()));
    }
    CheckVerify(sig, data, pub);
}

// XQ_DSAParamsLoad's checks and record; then key generation on what loads.
void Load(FuzzedDataProvider &in) {
    const DsaKey &key = gKeys[PickKey(in)];
    Bytes parts[3] = {key.p, key.q, key.g};
    for (Bytes &part : parts) {
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: part = TakeBytes(in, 300); break;
        case 1:  // without leading zero bytes
            part.erase(part.begin(),
                       part.begin() + static_cast<std::ptrdiff_t>(256 - SignificantLength(part)));
            break;
        case 2: part.insert(part.begin(), in.ConsumeIntegralInRange<std::size_t>(0, 40), 0); break;
        case 3: {  // a byte changed, or one dropped from the front
            if (in.ConsumeBool())
                part[in.ConsumeIntegralInRange<std::size_t>(0, part.size() - 1)] ^=
                    in.ConsumeIntegral<std::uint8_t>();
            else
                part.erase(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(
                                                            257 - SignificantLength(part)));
            break;
        }
        default: break;
        }
    }
    Ctx ctx(BN_CTX_new(), BN_CTX_free);
    const Bn p = Num(parts[0]), q = Num(parts[1]), g = Num(parts[2]);
    const int pBits = BN_num_bits(p.get()), qBits = BN_num_bits(q.get());
    const int gBits = BN_num_bits(g.get());
    std::uint32_t want = XQ_OK;
    if (pBits < 512 || pBits > 2048 || pBits % 64 != 0) {
        want = XQ_ERR_DSA_P_LEN;
    } else if (qBits < 160 || qBits > 4 * pBits / 5) {
        want = XQ_ERR_DSA_Q_LEN;
    } else if (gBits == 0 || gBits > pBits) {
        want = XQ_ERR_DSA_G;
    } else {
        const Bn r = Mod(g.get(), p.get(), ctx.get());
        Bn pMinus1(BN_dup(p.get()));
        BN_sub_word(pMinus1.get(), 1);
        if (BN_cmp(r.get(), BN_value_one()) <= 0 || BN_cmp(r.get(), pMinus1.get()) == 0)
            want = XQ_ERR_DSA_G;
    }
    Bytes params(XQ_DSA_PARAMS_SIZE, 0x9A);
    const Bytes cp = parts[0], cq = parts[1], cg = parts[2];
    const std::uint32_t s =
        XQ_DSAParamsLoad(reinterpret_cast<DsaParams *>(params.data()), cp.data(),
                         static_cast<std::uint32_t>(cp.size()), cq.data(),
                         static_cast<std::uint32_t>(cq.size()), cg.data(),
                         static_cast<std::uint32_t>(cg.size()));
    XQ_FUZZ_EQ(s, want);
    if (s != XQ_OK) {
        XQ_FUZZ_EQ(params, Bytes(XQ_DSA_PARAMS_SIZE, 0x9A));
        return;
    }
    XQ_FUZZ_EQ(params, Concat({Field(p.get()), Field(q.get()), Field(g.get())}));
    if (pBits > 1024 && !OneIn(in, 8)) return;  // wide key generation is slow here

    // Key generation: x below q (for a q over 160 bits in 1 .. q - 1),
    // y = g^x mod p, the parameters copied.
    bool seeded = true;
    Bytes random = Random(in, &seeded);
    Bytes pub(XQ_DSA_PUBLIC_KEY_SIZE, 0x31), priv(XQ_DSA_PRIVATE_KEY_SIZE, 0x31);
    const std::uint32_t k =
        XQ_DSAKeyGen(reinterpret_cast<const DsaParams *>(params.data()), random.data(),
                     reinterpret_cast<DsaPublicKey *>(pub.data()),
                     reinterpret_cast<DsaPrivateKey *>(priv.data()));
    if (!seeded) {
        XQ_FUZZ_EQ(k, static_cast<std::uint32_t>(XQ_ERR_NOT_SEEDED));
        XQ_FUZZ_EQ(pub, Bytes(XQ_DSA_PUBLIC_KEY_SIZE, 0x31));
        XQ_FUZZ_EQ(priv, Bytes(XQ_DSA_PRIVATE_KEY_SIZE, 0x31));
        return;
    }
    XQ_FUZZ_EQ(k, static_cast<std::uint32_t>(XQ_OK));
    XQ_FUZZ_EQ(Bytes(pub.begin(), pub.begin() + 768), params);
    XQ_FUZZ_EQ(Bytes(priv.begin(), priv.begin() + 768), params);
    const Bn x = Num(Slice(priv, 768)), y = Num(Slice(pub, 768));
    XQ_FUZZ_CHECK(BN_cmp(x.get(), q.get()) < 0);
    if (qBits > 160) XQ_FUZZ_CHECK(!BN_is_zero(x.get()));
    XQ_FUZZ_CHECK(BN_cmp(ModExp(g.get(), x.get(), p.get(), ctx.get()).get(), y.get()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    for (const DsaKeyHex &k : kDsaKeys)
        gKeys.push_back({Field(k.p), Field(k.q), Field(k.g), Field(k.y), Field(k.x)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeIntegralInRange<int>(0, 2) == 0)
        Load(in);
    else
        Verify(in);
    return 0;
}
