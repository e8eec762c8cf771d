// Seal and open.  Sealing for 0 to 3 recipients (real public records,
// records of another length, hostile ones), every algorithm and mode (and
// others), seeded and unseeded generators, data streamed in pieces; then
// each recipient opens with a record of any layout or a blob.  Opening with
// wrapped keys of 0 to 300 arbitrary bytes, with session keys of any length
// wrapped here, damaged, under any record, blob or password, then arbitrary
// ciphertext in pieces.  Models: the RSA model for wrapping and unwrapping,
// the cipher model (OpenSSL's DES modes with the interface's buffering and
// padding) for the data, and the envelope rules of xq32.h: statuses in
// order, outputs written only as documented, the session key of odd parity
// without weak DES keys.
#include <xq32.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/blob_model.h"
#include "common/cipher_model.h"
#include "common/fuzz.h"
#include "common/openssl_model.h"
#include "common/rsa_model.h"

namespace {

using namespace xqfuzz;

std::vector<KeyRecords> gKeys;

constexpr std::uint8_t kUnwritten = 0xD2;

// FIPS 74: the weak and semi-weak DES keys, with odd parity.
constexpr std::uint8_t kWeakKeys[16][8] = {
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
    {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
    {0x1F, 0x1F, 0x1F, 0x1F, 0x0E, 0x0E, 0x0E, 0x0E},
    {0xE0, 0xE0, 0xE0, 0xE0, 0xF1, 0xF1, 0xF1, 0xF1},
    {0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE},
    {0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01},
    {0x1F, 0xE0, 0x1F, 0xE0, 0x0E, 0xF1, 0x0E, 0xF1},
    {0xE0, 0x1F, 0xE0, 0x1F, 0xF1, 0x0E, 0xF1, 0x0E},
    {0x01, 0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1},
    {0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1, 0x01},
    {0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE},
    {0xFE, 0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E},
    {0x01, 0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E},
    {0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E, 0x01},
    {0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1, 0xFE},
    {0xFE, 0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1},
};

bool Weak(const std::uint8_t *part) {
    for (const auto &w : kWeakKeys)
        if (std::equal(w, w + 8, part)) return true;
    return false;
}

std::size_t PickKey(FuzzedDataProvider &in) {
    const unsigned r = in.ConsumeIntegralInRange<unsigned>(0, 15);
    return r < 12 ? 0 : r < 15 ? 1 : 2;
}

constexpr std::uint32_t kLayoutLengths[] = {514, 642, 644, 1154, 1410};

// A private key for an open: a record of any layout, or a blob under a
// password (`password` set), or now and then bytes of another length.
struct PrivateKey {
    Bytes bytes;
    std::string password;
    bool blob = false;
    bool real = true;  // the key's own record, or its blob with the right password
};
PrivateKey PickPrivate(FuzzedDataProvider &in, std::size_t key) {
    PrivateKey k;
    if (OneIn(in, 16)) {
        k.bytes = TakeBytes(in, 1500);
        k.blob = in.ConsumeBool();
        k.real = false;
        return k;
    }
    if (OneIn(in, 4)) {
        const BlobFormat &f = kBlobFormats[in.ConsumeIntegralInRange<std::size_t>(0, 4)];
        k.blob = true;
        k.password = TakePassword(in);
        k.bytes = BuildBlob(gKeys[key].records[FindLayout(f.record) - kLayouts + 1], f, k.password);
        if (OneIn(in, 8)) {
            const std::string other = TakePassword(in);
            k.real = other == k.password;
            k.password = other;
        }
        return k;
    }
    const std::uint32_t length = kLayoutLengths[in.ConsumeIntegralInRange<std::size_t>(0, 4)];
    k.bytes = gKeys[key].records[FindLayout(length) - kLayouts + 1];
    return k;
}

// The private operation an open runs: plain record or blob.
RsaResult Unwrap(const Bytes &wrapped, const PrivateKey &k) {
    if (!k.blob) return RsaModel(false, wrapped, k.bytes);
    if (wrapped.empty() || wrapped.size() > 256) return {XQ_ERR_RSA_DATA, {}, 0};
    const BlobFormat *f = FindBlobFormat(static_cast<std::uint32_t>(k.bytes.size()));
    if (f == nullptr) return {XQ_ERR_PRIVKEY_LEN, {}, 0};
    if (!Opens(k.password, k.bytes, *f)) return {XQ_ERR_BAD_PASSWORD, {}, 0};
    return RsaModel(false, wrapped, OpenedRecord(k.password, k.bytes, *f));
}

using UpdateFn = std::uint32_t(XQ_CALL *)(void *, std::uint8_t *, std::uint32_t *,
                                          const std::uint8_t *, std::uint32_t);
using FinalFn = std::uint32_t(XQ_CALL *)(void *, std::uint8_t *, std::uint32_t *);

// Data through Update in pieces and Final, each call checked against the
// model; returns everything written, and Final's status.
Bytes Stream(FuzzedDataProvider &in, UpdateFn update, FinalFn final, void *ctx,
             CipherModel &model, const Bytes &data, std::uint32_t *finalStatus) {
    Bytes all;
    std::size_t at = 0;
    for (std::size_t piece : Splits(in, data.size())) {
        const Bytes chunk(data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(at + piece));
        at += piece;
        Bytes out(chunk.size() + 8, kUnwritten);
        std::uint32_t outLen = 0xFFFFFFFFu;
        XQ_FUZZ_EQ(update(ctx, out.data(), &outLen, chunk.data(),
                          static_cast<std::uint32_t>(chunk.size())),
                   static_cast<std::uint32_t>(XQ_OK));
        const Bytes want = model.Update(chunk);
        XQ_FUZZ_EQ(outLen, static_cast<std::uint32_t>(want.size()));
        XQ_FUZZ_EQ(Bytes(out.begin(), out.begin() + outLen), want);
        XQ_FUZZ_CHECK(std::all_of(out.begin() + outLen, out.end(),
                                  [](std::uint8_t b) { return b == kUnwritten; }));
        all.insert(all.end(), want.begin(), want.end());
    }
    Bytes out(8, kUnwritten), want;
    std::uint32_t outLen = 0xFFFFFFFFu;
    *finalStatus = final(ctx, out.data(), &outLen);
    XQ_FUZZ_EQ(*finalStatus, model.Final(&want));
    if (*finalStatus == XQ_OK) {
        XQ_FUZZ_EQ(outLen, static_cast<std::uint32_t>(want.size()));
        XQ_FUZZ_EQ(Bytes(out.begin(), out.begin() + outLen), want);
        all.insert(all.end(), want.begin(), want.end());
    } else {
        XQ_FUZZ_EQ(outLen, 0xFFFFFFFFu);
    }
    return all;
}

CipherModel MakeModel(std::uint32_t algorithm, std::uint32_t mode, const Bytes &key,
                      const Bytes &iv, bool encrypt) {
    return CipherModel{std::make_unique<OsslDes>(algorithm, mode, key, iv, encrypt), encrypt, true,
                       mode == XQ_MODE_CFB8 || mode == XQ_MODE_OFB8 ? 1u : 8u, {}};
}

// Opening: status of OpenInit as xq32.h orders it, and the session key.
std::uint32_t OpenModel(const Bytes &wrapped, const PrivateKey &k, std::uint32_t algorithm,
                        std::uint32_t mode, Bytes *sessionKey) {
    if (wrapped.size() > 256) return XQ_ERR_KEY_LEN;
    const RsaResult r = Unwrap(wrapped, k);
    if (r.status != XQ_OK) return r.status;
    if (algorithm != XQ_CIPHER_DES && algorithm != XQ_CIPHER_3DES) return XQ_ERR_PRIVKEY_LEN;
    *sessionKey = Bytes(r.out.end() - SignificantLength(r.out), r.out.end());
    return ExpectedCipherInit(algorithm, mode, sessionKey->size(), XQ_PAD);
}

std::uint32_t CallOpenInit(void *ctx, const Bytes &wrapped, const Bytes &iv, std::uint32_t mode,
                           std::uint32_t algorithm, const PrivateKey &k) {
    const Bytes w = wrapped, key = k.bytes;
    const auto wLen = static_cast<std::uint32_t>(w.size());
    const auto kLen = static_cast<std::uint32_t>(key.size());
    return k.blob ? XQ_OpenInit_E(ctx, w.data(), wLen, iv.data(), mode, algorithm, key.data(),
                                  kLen, k.password.c_str())
                  : XQ_OpenInit(ctx, w.data(), wLen, iv.data(), mode, algorithm, key.data(), kLen);
}

// Open and decrypt under the model; the plaintext when both succeed.
void CheckOpen(FuzzedDataProvider &in, const Bytes &wrapped, const PrivateKey &k,
               std::uint32_t algorithm, std::uint32_t mode, const Bytes &iv, const Bytes &cipher,
               const Bytes *expectedPlain) {
    Bytes sessionKey;
    const std::uint32_t want = OpenModel(wrapped, k, algorithm, mode, &sessionKey);
    Bytes ctx(XQ_CIPHER_CONTEXT_SIZE, 0);
    const std::uint32_t s = CallOpenInit(ctx.data(), wrapped, iv, mode, algorithm, k);
    XQ_FUZZ_EQ(s, want);
    if (s != XQ_OK) return;
    CipherModel model = MakeModel(algorithm, mode, sessionKey, iv, false);
    std::uint32_t finalStatus = XQ_OK;
    const Bytes plain =
        Stream(in, XQ_OpenUpdate, XQ_OpenFinal, ctx.data(), model, cipher, &finalStatus);
    if (expectedPlain != nullptr) {
        XQ_FUZZ_EQ(finalStatus, static_cast<std::uint32_t>(XQ_OK));
        XQ_FUZZ_EQ(plain, *expectedPlain);
    }
}

void Seal(FuzzedDataProvider &in) {
    Bytes random(XQ_RANDOM_CONTEXT_SIZE, 0);
    const bool seeded = !OneIn(in, 8);
    XQ_FUZZ_EQ(XQ_RandomInit(random.data(), 20, 0), static_cast<std::uint32_t>(XQ_OK));
    const Bytes seed = TakeExactly(in, 20);
    if (seeded)
        XQ_FUZZ_EQ(XQ_RandomUpdate(random.data(), seed.data(), 20),
                   static_cast<std::uint32_t>(XQ_OK));

    const std::uint32_t algorithm = PickId(in, {XQ_CIPHER_DES, XQ_CIPHER_3DES});
    const std::uint32_t mode = PickId(in, {1, 2, 3, 4, 5, 6});
    const std::uint32_t count = in.ConsumeIntegralInRange<std::uint32_t>(0, 3);
    std::uint32_t publicKeyLen = XQ_RSA_PUBLIC_KEY_SIZE;
    if (OneIn(in, 16)) publicKeyLen = in.ConsumeIntegralInRange<std::uint32_t>(0, 1500);
    std::vector<std::size_t> keys;
    std::vector<Bytes> publics;
    for (std::uint32_t i = 0; i < count; ++i) {
        keys.push_back(PickKey(in));
        Bytes pub = gKeys[keys.back()].records[0];
        if (OneIn(in, 16)) {  // a modulus no session key fits below
            std::fill(pub.begin() + 2, pub.begin() + 258, 0);
            pub[257] = in.ConsumeIntegral<std::uint8_t>();
        }
        pub.resize(publicKeyLen, 0);
        publics.push_back(pub);
    }
    std::vector<const std::uint8_t *> publicPointers;
    for (const Bytes &p : publics) publicPointers.push_back(p.data());
    std::vector<Bytes> wrapped(count, Bytes(256, kUnwritten));
    std::vector<std::uint8_t *> wrappedPointers;
    for (Bytes &w : wrapped) wrappedPointers.push_back(w.data());
    std::vector<std::uint32_t> wrappedLens(count, 0xFFFFFFFFu);
    Bytes iv(8, kUnwritten);
    Bytes ctx(XQ_CIPHER_CONTEXT_SIZE, kUnwritten);
    const Bytes randomBefore = random;

    const std::uint32_t s =
        XQ_SealInit(ctx.data(), random.data(), wrappedPointers.data(), wrappedLens.data(),
                    iv.data(), mode, algorithm, count, publicPointers.data(), publicKeyLen);

    // Statuses in order: the algorithm (nothing drawn), the generator, the
    // mode (the IV written), the recipients.
    if (algorithm != XQ_CIPHER_DES && algorithm != XQ_CIPHER_3DES) {
        XQ_FUZZ_EQ(s, static_cast<std::uint32_t>(XQ_ERR_CIPHER_ALG));
        XQ_FUZZ_EQ(random, randomBefore);
        XQ_FUZZ_EQ(iv, Bytes(8, kUnwritten));
        XQ_FUZZ_EQ(ctx, Bytes(XQ_CIPHER_CONTEXT_SIZE, kUnwritten));
        return;
    }
    if (!seeded) {
        XQ_FUZZ_EQ(s, static_cast<std::uint32_t>(XQ_ERR_NOT_SEEDED));
        XQ_FUZZ_EQ(iv, Bytes(8, kUnwritten));
        XQ_FUZZ_EQ(ctx, Bytes(XQ_CIPHER_CONTEXT_SIZE, kUnwritten));
        return;
    }
    if (mode < 1 || mode > 6) {
        XQ_FUZZ_EQ(s, static_cast<std::uint32_t>(XQ_ERR_CIPHER_ALG));
        for (Bytes &w : wrapped) XQ_FUZZ_EQ(w, Bytes(256, kUnwritten));
        return;
    }
    // The session key, from the first recipient whose key is known, or
    // from nothing.
    Bytes sessionKey;
    const std::size_t keyLength = algorithm == XQ_CIPHER_DES ? 8 : 24;
    std::uint32_t want = XQ_OK;
    std::uint32_t i = 0;
    for (; i < count; ++i) {
        if (publicKeyLen != XQ_RSA_PUBLIC_KEY_SIZE) {
            want = XQ_ERR_PUBKEY_LEN;
            break;
        }
        if (publics[i] != gKeys[keys[i]].records[0]) {
            // The tiny modulus: every session key is at or above it.
            want = XQ_ERR_RSA_DATA;
            break;
        }
        if (sessionKey.empty()) {
            XQ_FUZZ_CHECK(wrappedLens[i] <= 256);
            const Bytes w(wrapped[i].end() - wrappedLens[i], wrapped[i].end());
            const RsaResult r = RsaModel(false, w, gKeys[keys[i]].records[5]);
            XQ_FUZZ_EQ(r.status, static_cast<std::uint32_t>(XQ_OK));
            sessionKey.assign(r.out.end() - static_cast<std::ptrdiff_t>(keyLength), r.out.end());
            XQ_FUZZ_EQ(SignificantLength(r.out), static_cast<std::uint32_t>(keyLength));
        }
        const RsaResult w = RsaModel(true, sessionKey, publics[i]);
        XQ_FUZZ_EQ(wrapped[i], w.out);
        XQ_FUZZ_EQ(wrappedLens[i], w.outLen);
    }
    XQ_FUZZ_EQ(s, want);
    for (std::uint32_t j = i; j < count; ++j) {  // the failed recipient and those after
        XQ_FUZZ_EQ(wrapped[j], Bytes(256, kUnwritten));
        XQ_FUZZ_EQ(wrappedLens[j], 0xFFFFFFFFu);
    }
    if (want != XQ_OK) {
        // The context is cleared: nothing can be sealed that some
        // recipient could not open.
        XQ_FUZZ_EQ(ctx, Bytes(XQ_CIPHER_CONTEXT_SIZE, 0));
        Bytes out(16);
        std::uint32_t outLen = 0;
        XQ_FUZZ_EQ(XQ_SealUpdate(ctx.data(), out.data(), &outLen, seed.data(), 8),
                   static_cast<std::uint32_t>(XQ_ERR_CIPHER_ALG));
        return;
    }
    if (sessionKey.empty()) return;  // no recipient: the key is not known here
    for (std::size_t part = 0; part < keyLength; part += 8) {
        for (std::size_t b = part; b < part + 8; ++b)
            XQ_FUZZ_CHECK((__builtin_popcount(sessionKey[b]) & 1) == 1);
        XQ_FUZZ_CHECK(!Weak(sessionKey.data() + part));
    }

    // The data, sealed and opened by every recipient.
    const Bytes data = TakeBytes(in, 200);
    CipherModel model = MakeModel(algorithm, mode, sessionKey, iv, true);
    std::uint32_t finalStatus = XQ_OK;
    const Bytes cipher =
        Stream(in, XQ_SealUpdate, XQ_SealFinal, ctx.data(), model, data, &finalStatus);
    XQ_FUZZ_EQ(finalStatus, static_cast<std::uint32_t>(XQ_OK));
    for (std::uint32_t r = 0; r < count; ++r) {
        const Bytes w(wrapped[r].end() - wrappedLens[r], wrapped[r].end());
        PrivateKey k = PickPrivate(in, keys[r]);
        CheckOpen(in, in.ConsumeBool() ? w : wrapped[r], k, algorithm, mode, iv, cipher,
                  k.real ? &data : nullptr);
    }
}

// Opening hostile envelopes.
void Open(FuzzedDataProvider &in) {
    const std::size_t key = PickKey(in);
    const PrivateKey k = PickPrivate(in, key);
    const std::uint32_t algorithm = PickId(in, {XQ_CIPHER_DES, XQ_CIPHER_3DES});
    const std::uint32_t mode = PickId(in, {1, 2, 3, 4, 5, 6});
    Bytes wrapped;
    if (in.ConsumeBool()) {
        wrapped = TakeBytes(in, 300);
    } else {
        // A session key of any length wrapped for the key, perhaps with
        // leading zero bytes and damage.
        const Bytes sessionKey = TakeBytes(in, 30);
        const RsaResult w = RsaModel(true, sessionKey.empty() ? Bytes{0} : sessionKey,
                                     gKeys[key].records[0]);
        if (w.status != XQ_OK) return;
        wrapped = in.ConsumeBool() ? w.out : Bytes(w.out.end() - w.outLen, w.out.end());
        if (OneIn(in, 4))
            wrapped[in.ConsumeIntegralInRange<std::size_t>(0, wrapped.size() - 1)] ^=
                in.ConsumeIntegral<std::uint8_t>();
    }
    const Bytes iv = TakeExactly(in, 8);
    const Bytes cipher = TakeBytes(in, 200);
    CheckOpen(in, wrapped, k, algorithm, mode, iv, cipher, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    LoadProviders();
    for (const auto &k : kRsaKeys) gKeys.push_back(MakeKeyRecords(k));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
        Seal(in);
    else
        Open(in);
    return 0;
}
