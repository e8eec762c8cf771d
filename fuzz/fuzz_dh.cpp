// Diffie-Hellman: XQ_DHParamsLoad with byte strings of 0 to 300 bytes and
// any private length; XQ_DHKeyDerive with arbitrary peer values (the edges
// 0, 1, 2, p - 2, p - 1, p, p + 1, values below p, anything) and arbitrary
// private values, over the fixed groups and over hostile records (p of any
// value: even, 0, 1, small); XQ_DHKeyGen over the fixed groups and over
// loaded ones.  Model: the documented checks in order (NIST SP 800-56A
// partial validation of the peer value) and K = Y^x mod p on OpenSSL's
// BIGNUM; generated pairs satisfy y = g^x mod p with x of exactly the
// private length and below p - 1, and two pairs derive the same secret.
#include <xq32.h>

#include <openssl/bn.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/dl_keys.h"
#include "common/fuzz.h"
#include "common/rsa_model.h"

namespace {

using namespace xqfuzz;

struct Group {
    Bytes p, g;  // 256-byte fields
};
std::vector<Group> gGroups;

using Ctx = std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)>;

Bytes Field(const BIGNUM *v) {
    Bytes f(256, 0);
    XQ_FUZZ_CHECK(BN_num_bytes(v) <= 256);
    BN_bn2binpad(v, f.data(), 256);
    return f;
}
Bn Num(const Bytes &b) { return BnOf(b.data(), b.size()); }

Bytes Record(const Bytes &p, const Bytes &g, std::uint32_t privateBits) {
    Bytes r = p;
    r.insert(r.end(), g.begin(), g.end());
    r.push_back(static_cast<std::uint8_t>(privateBits >> 8));
    r.push_back(static_cast<std::uint8_t>(privateBits));
    return r;
}

// Mostly the 512-bit group: exponentiations of full width are slow under
// the sanitizers.
std::size_t PickGroup(FuzzedDataProvider &in) {
    const unsigned r = in.ConsumeIntegralInRange<unsigned>(0, 15);
    return r < 12 ? 0 : r < 15 ? 1 : 2;
}

// A value near p, or anything.
Bytes Edge(FuzzedDataProvider &in, const Bytes &pField) {
    Bn v = Num(pField);
    Ctx ctx(BN_CTX_new(), BN_CTX_free);
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: BN_zero(v.get()); break;
    case 1: BN_one(v.get()); break;
    case 2: BN_set_word(v.get(), 2); break;
    case 3: BN_sub_word(v.get(), 2); break;
    case 4: BN_sub_word(v.get(), 1); break;
    case 5: break;  // p
    case 6: BN_add_word(v.get(), 1); break;
    case 7: {
        const Bytes r = TakeBytes(in, 256);
        v = Num(r);
        break;
    }
    default: {  // below p
        const Bytes r = TakeBytes(in, 256);
        if (!BN_is_zero(v.get())) v = Mod(Num(r).get(), v.get(), ctx.get());
    }
    }
    if (BN_is_negative(v.get()) || BN_num_bytes(v.get()) > 256) BN_zero(v.get());
    return Field(v.get());
}

void CheckDerive(const Bytes &params, const Bytes &peer, const Bytes &x) {
    Ctx ctx(BN_CTX_new(), BN_CTX_free);
    const Bn p = Num(Bytes(params.begin(), params.begin() + 256));
    const Bn y = Num(peer), e = Num(x);
    Bn pMinus1(BN_dup(p.get()));
    if (!BN_is_zero(p.get())) BN_sub_word(pMinus1.get(), 1);
    std::uint32_t want = XQ_OK;
    if (BN_cmp(y.get(), p.get()) >= 0 || BN_is_zero(y.get()) || BN_is_one(y.get()) ||
        BN_cmp(y.get(), pMinus1.get()) == 0)
        want = XQ_ERR_DH_PUBLIC;
    else if (BN_cmp(e.get(), p.get()) >= 0)
        want = XQ_ERR_DH_PRIVATE;
    Bytes secret(256, 0xB7);
    std::uint32_t secretLen = 0xB7B7B7B7u;
    const Bytes cp = params, cy = peer, cx = x;
    const std::uint32_t s =
        XQ_DHKeyDerive(reinterpret_cast<const DHParams *>(cp.data()), secret.data(), &secretLen,
                       cy.data(), cx.data());
    XQ_FUZZ_EQ(s, want);
    if (s != XQ_OK) {
        XQ_FUZZ_EQ(secret, Bytes(256, 0xB7));
        XQ_FUZZ_EQ(secretLen, 0xB7B7B7B7u);
        return;
    }
    const Bn k = ModExp(y.get(), e.get(), p.get(), ctx.get());
    XQ_FUZZ_EQ(secret, Field(k.get()));
    XQ_FUZZ_EQ(secretLen, static_cast<std::uint32_t>(std::max(1, BN_num_bytes(k.get()))));
}

// A private value: short ones likely (a full-length exponent is slow), the
// edges near p now and then.
Bytes Private(FuzzedDataProvider &in, const Bytes &pField) {
    if (OneIn(in, 8)) return Edge(in, pField);
    const Bytes v = TakeBytes(in, OneIn(in, 8) ? 256 : 24);
    Bytes f(256 - v.size(), 0);
    f.insert(f.end(), v.begin(), v.end());
    return f;
}

void Derive(FuzzedDataProvider &in) {
    const Group &group = gGroups[PickGroup(in)];
    Bytes params = Record(group.p, group.g, 0);
    if (OneIn(in, 6)) {
        // A hostile prime field: any value, small ones likely.
        const Bytes v = TakeBytes(in, OneIn(in, 4) ? 256 : 3);
        std::fill(params.begin(), params.begin() + 256, 0);
        std::copy(v.begin(), v.end(),
                  params.begin() + static_cast<std::ptrdiff_t>(256 - v.size()));
    }
    const Bytes pField(params.begin(), params.begin() + 256);
    CheckDerive(params, Edge(in, pField), Private(in, pField));
}

std::uint32_t BitLength(const Bytes &b) {
    return static_cast<std::uint32_t>(BN_num_bits(Num(b).get()));
}

// Key generation on a record: statuses in order, then y = g^x mod p with x
// of exactly `bits` bits below p - 1.  For hostile records a draw can keep
// falling at or above p - 1; that ends in 175 too.  Returns the pair.
bool KeyGen(FuzzedDataProvider &in, const Bytes &params, std::uint32_t privateBits, bool real,
            Bytes *pub, Bytes *priv) {
    Ctx ctx(BN_CTX_new(), BN_CTX_free);
    const Bn p = Num(Bytes(params.begin(), params.begin() + 256));
    const Bn g = Num(Bytes(params.begin() + 256, params.begin() + 512));
    const std::uint32_t field = std::uint32_t{params[512]} << 8 | params[513];
    const std::uint32_t pBits = static_cast<std::uint32_t>(BN_num_bits(p.get()));
    const std::uint32_t bits = field != 0 ? field : privateBits;
    Bytes random(XQ_RANDOM_CONTEXT_SIZE, 0);
    const bool seeded = !OneIn(in, 16);
    const Bytes seed = TakeExactly(in, 20);
    XQ_FUZZ_EQ(XQ_RandomInit(random.data(), 20, 0), static_cast<std::uint32_t>(XQ_OK));
    if (seeded)
        XQ_FUZZ_EQ(XQ_RandomUpdate(random.data(), seed.data(), 20),
                   static_cast<std::uint32_t>(XQ_OK));

    std::uint32_t want = XQ_OK;
    bool exact = true;
    if (BN_cmp(g.get(), p.get()) >= 0) {
        want = XQ_ERR_DH_G;
    } else if (privateBits == 0 || privateBits > pBits) {
        want = XQ_ERR_DH_PRIVATE;
    } else {
        // No x of `bits` bits lies below p - 1 when 2^(bits - 1) >= p - 1.
        Bn least = BnNew(), pMinus1(BN_dup(p.get()));
        if (!BN_is_zero(p.get())) BN_sub_word(pMinus1.get(), 1);
        XQ_FUZZ_CHECK(BN_set_bit(least.get(), static_cast<int>(bits) - 1) == 1);
        if (bits > 2048 || BN_cmp(least.get(), pMinus1.get()) >= 0)
            want = XQ_ERR_DH_PRIVATE;
        else if (!seeded)
            want = XQ_ERR_NOT_SEEDED;
        else
            exact = real;  // a hostile p may keep every draw too large
    }
    pub->assign(256, 0x6E);
    priv->assign(256, 0x6E);
    const Bytes cp = params;
    const std::uint32_t s = XQ_DHKeyGen(reinterpret_cast<const DHParams *>(cp.data()),
                                        random.data(), privateBits, pub->data(), priv->data());
    if (exact)
        XQ_FUZZ_EQ(s, want);
    else
        XQ_FUZZ_CHECK(s == XQ_OK || s == XQ_ERR_DH_PRIVATE);
    if (s != XQ_OK) {
        XQ_FUZZ_EQ(*pub, Bytes(256, 0x6E));
        XQ_FUZZ_EQ(*priv, Bytes(256, 0x6E));
        return false;
    }
    const Bn x = Num(*priv), y = Num(*pub);
    XQ_FUZZ_EQ(static_cast<std::uint32_t>(BN_num_bits(x.get())), bits);
    Bn pMinus1(BN_dup(p.get()));
    BN_sub_word(pMinus1.get(), 1);
    XQ_FUZZ_CHECK(BN_cmp(x.get(), pMinus1.get()) < 0);
    XQ_FUZZ_CHECK(BN_cmp(ModExp(g.get(), x.get(), p.get(), ctx.get()).get(), y.get()) == 0);
    return true;
}

// XQ_DHParamsLoad's checks and record; then two key pairs on what loads,
// which derive the same secret.
void Load(FuzzedDataProvider &in) {
    const Group &group = gGroups[PickGroup(in)];
    Bytes parts[2] = {group.p, group.g};
    for (Bytes &part : parts) {
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: part = TakeBytes(in, 300); break;
        case 1:  // without leading zero bytes
            part.erase(part.begin(),
                       part.begin() + static_cast<std::ptrdiff_t>(256 - SignificantLength(part)));
            break;
        case 2: part.insert(part.begin(), in.ConsumeIntegralInRange<std::size_t>(0, 40), 0); break;
        default: break;
        }
    }
    std::uint32_t privateBits = in.ConsumeIntegralInRange<std::uint32_t>(0, 300);
    if (OneIn(in, 8)) privateBits = in.ConsumeIntegral<std::uint32_t>();
    const std::uint32_t pBits = BitLength(parts[0]), gBits = BitLength(parts[1]);
    std::uint32_t want = XQ_OK;
    if (pBits < 256 || pBits > 2048)
        want = XQ_ERR_DH_P_LEN;
    else if (gBits < 2 || gBits >= pBits)
        want = XQ_ERR_DH_G;
    else if (privateBits >= pBits)
        want = XQ_ERR_DH_PRIVATE;
    Bytes params(XQ_DH_PARAMS_SIZE, 0xE1);
    const Bytes cp = parts[0], cg = parts[1];
    const std::uint32_t s = XQ_DHParamsLoad(reinterpret_cast<DHParams *>(params.data()), cp.data(),
                                            static_cast<std::uint32_t>(cp.size()), cg.data(),
                                            static_cast<std::uint32_t>(cg.size()), privateBits);
    XQ_FUZZ_EQ(s, want);
    if (s != XQ_OK) {
        XQ_FUZZ_EQ(params, Bytes(XQ_DH_PARAMS_SIZE, 0xE1));
        return;
    }
    XQ_FUZZ_EQ(params,
               Record(Field(Num(parts[0]).get()), Field(Num(parts[1]).get()), privateBits));
    if (pBits > 1024 && !OneIn(in, 8)) return;  // wide exponentiations are slow here

    // The group's own prime: its draws fall below p - 1 often enough.
    const bool real = BN_cmp(Num(parts[0]).get(), Num(group.p).get()) == 0;
    std::uint32_t bits = in.ConsumeIntegralInRange<std::uint32_t>(1, 64);
    if (OneIn(in, 4)) bits = in.ConsumeIntegralInRange<std::uint32_t>(0, pBits + 2);
    Bytes pubA, privA, pubB, privB;
    if (!KeyGen(in, params, bits, real, &pubA, &privA)) return;
    if (!KeyGen(in, params, bits, real, &pubB, &privB)) return;
    // Both sides' secrets agree, unless a public value is refused.
    Bytes k1(256), k2(256);
    std::uint32_t l1 = 0, l2 = 0;
    const std::uint32_t s1 = XQ_DHKeyDerive(reinterpret_cast<const DHParams *>(params.data()),
                                            k1.data(), &l1, pubB.data(), privA.data());
    const std::uint32_t s2 = XQ_DHKeyDerive(reinterpret_cast<const DHParams *>(params.data()),
                                            k2.data(), &l2, pubA.data(), privB.data());
    if (s1 == XQ_OK && s2 == XQ_OK) {
        XQ_FUZZ_EQ(k1, k2);
        XQ_FUZZ_EQ(l1, l2);
    }
    CheckDerive(params, pubB, privA);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    for (const DhGroupHex &h : kDhGroups)
        gGroups.push_back({Field(BnHex(h.p).get()), Field(BnHex(h.g).get())});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeIntegralInRange<int>(0, 2) == 0)
        Load(in);
    else
        Derive(in);
    return 0;
}
