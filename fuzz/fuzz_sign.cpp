// Sign and verify through a SignContext: every digest identifier, every
// scheme (and any other value), messages streamed in random pieces, signing
// with plain records of every layout and with blobs, verification of
// signatures of 0 to 300 arbitrary bytes, of signatures made here (the bare
// digest, its PKCS #1 v1.5 encoding made by OpenSSL, ISO/IEC 9796) and of
// those damaged, with real and hostile public records.  Models: a digest
// context fed the same pieces (the digest family has its own target, and
// OpenSSL checks MD5, SHA-1 and RIPEMD-160 here), the RSA and ISO/IEC 9796
// models, and the strict verification xq32.h documents: scheme 201 takes
// the digest alone or its exact full-length PKCS #1 v1.5 encoding, scheme
// 202 a recovered message of exactly the digest's length.
#include <xq32.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "common/blob_model.h"
#include "common/fuzz.h"
#include "common/iso9796_model.h"
#include "common/openssl_model.h"
#include "common/rsa_model.h"

namespace {

using namespace xqfuzz;

constexpr std::initializer_list<std::uint32_t> kDigests = {
    XQ_DIGEST_MD2,         XQ_DIGEST_MD5,         XQ_DIGEST_RIPEMD128, XQ_DIGEST_RIPEMD160,
    XQ_DIGEST_SHA1,        XQ_DIGEST_DES_MDC,     XQ_DIGEST_MDC2,      XQ_DIGEST_MDC2_BLOCKS,
    XQ_DIGEST_MDC2_FF,     XQ_DIGEST_MDC4_BLOCKS, XQ_DIGEST_MDC4_FF,   XQ_DIGEST_TWOBACK,
    XQ_DIGEST_TWOBACK2,    XQ_DIGEST_CHECKVALUE};

std::vector<KeyRecords> gKeys;
// A plain array: it outlives the global destructors, so the keys stay
// reachable for the leak check at exit.
EVP_PKEY *gOsslKeys[std::size(kRsaKeys)];

const char *OpenSslName(std::uint32_t id) {
    switch (id) {
    case XQ_DIGEST_MD5: return "MD5";
    case XQ_DIGEST_SHA1: return "SHA1";
    case XQ_DIGEST_RIPEMD160: return "RIPEMD160";
    default: return nullptr;
    }
}

// The DER DigestInfo prefix in front of the digest in an EMSA-PKCS1-v1_5
// encoding: RFC 8017 section 9.2 note 1 (MD2, MD5, SHA-1); RIPEMD-160
// 1.3.36.3.2.1 and RIPEMD-128 1.3.36.3.2.2 (TeleTrusT) in the same form.
// None for the DES-based digests.
Bytes DigestInfoPrefix(std::uint32_t id) {
    switch (id) {
    case XQ_DIGEST_MD2:
        return {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48,
                0x86, 0xf7, 0x0d, 0x02, 0x02, 0x05, 0x00, 0x04, 0x10};
    case XQ_DIGEST_MD5:
        return {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48,
                0x86, 0xf7, 0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};
    case XQ_DIGEST_SHA1:
        return {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e,
                0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
    case XQ_DIGEST_RIPEMD160:
        return {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x24,
                0x03, 0x02, 0x01, 0x05, 0x00, 0x04, 0x14};
    case XQ_DIGEST_RIPEMD128:
        return {0x30, 0x1d, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x24,
                0x03, 0x02, 0x02, 0x05, 0x00, 0x04, 0x10};
    default: return {};
    }
}

// The 256-byte field holding the full-length encoding for a modulus of k
// bytes, or empty when it does not fit (fewer than eight FF bytes).
Bytes Pkcs1Field(std::uint32_t id, const Bytes &digest, std::size_t k) {
    Bytes t = DigestInfoPrefix(id);
    t.insert(t.end(), digest.begin(), digest.end());
    if (k > 256 || k < t.size() + 11) return {};
    Bytes field(256 - k, 0);
    field.push_back(0x00);
    field.push_back(0x01);
    field.insert(field.end(), k - t.size() - 3, 0xFF);
    field.push_back(0x00);
    field.insert(field.end(), t.begin(), t.end());
    return field;
}

// An OpenSSL key from the fixed key's components.
EVP_PKEY *OsslKey(const RsaKeyHex &k) {
    OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
    const Bn n = BnHex(k.n), e = BnHex(k.e), d = BnHex(k.d), p = BnHex(k.p), q = BnHex(k.q),
             dp = BnHex(k.dp), dq = BnHex(k.dq), qinv = BnHex(k.qinv);
    XQ_FUZZ_CHECK(OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n.get()) == 1 &&
                  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e.get()) == 1 &&
                  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, d.get()) == 1 &&
                  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()) == 1 &&
                  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()) == 1 &&
                  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get()) == 1 &&
                  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get()) == 1 &&
                  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get()) == 1);
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY *key = nullptr;
    XQ_FUZZ_CHECK(EVP_PKEY_fromdata_init(ctx) == 1 &&
                  EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_KEYPAIR, params) == 1);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    return key;
}

// OpenSSL's RSASSA-PKCS1-v1_5 signature of a digest.
Bytes OsslPkcs1Sign(EVP_PKEY *key, const char *md, const Bytes &digest) {
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    EVP_MD *type = EVP_MD_fetch(nullptr, md, nullptr);
    std::size_t len = 0;
    XQ_FUZZ_CHECK(EVP_PKEY_sign_init(ctx) == 1 &&
                  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                  EVP_PKEY_CTX_set_signature_md(ctx, type) == 1 &&
                  EVP_PKEY_sign(ctx, nullptr, &len, digest.data(), digest.size()) == 1);
    Bytes sig(len);
    XQ_FUZZ_CHECK(EVP_PKEY_sign(ctx, sig.data(), &len, digest.data(), digest.size()) == 1);
    sig.resize(len);
    EVP_MD_free(type);
    EVP_PKEY_CTX_free(ctx);
    return sig;
}

std::size_t PickKey(FuzzedDataProvider &in) {
    const unsigned r = in.ConsumeIntegralInRange<unsigned>(0, 15);
    return r < 11 ? 0 : r < 15 ? 1 : 2;
}

// A context and the plain digest context fed the same calls: the model of
// everything the digest part answers.
struct Streams {
    Bytes sign = Bytes(XQ_SIGN_CONTEXT_SIZE, 0);
    Bytes digest = Bytes(XQ_DIGEST_CONTEXT_SIZE, 0);
    std::uint32_t id = 0, scheme = 0;
    std::uint32_t initStatus = XQ_OK;
    std::uint32_t status = XQ_OK;  // the first failure of the digest calls
    Bytes data;                    // everything fed
    Bytes digestOut;               // after Final
};

// Init, then the message in pieces (the same pieces to both contexts).
// VerifyInit and VerifyUpdate are the same functions as SignInit and
// SignUpdate; either name is used.
void Stream(FuzzedDataProvider &in, Streams &s) {
    s.id = PickId(in, kDigests);
    s.scheme = PickId(in, {XQ_SIGN_RSA, XQ_SIGN_ISO9796, XQ_SIGN_NONE});
    const bool verifyNames = in.ConsumeBool();
    s.initStatus = (verifyNames ? XQ_VerifyInit : XQ_SignInit)(s.sign.data(), s.id, s.scheme);
    const bool knownScheme =
        s.scheme == XQ_SIGN_RSA || s.scheme == XQ_SIGN_ISO9796 || s.scheme == XQ_SIGN_NONE;
    const std::uint32_t d = knownScheme ? XQ_DigestInit(s.digest.data(), s.id) : XQ_OK;
    XQ_FUZZ_EQ(s.initStatus, knownScheme ? d : static_cast<std::uint32_t>(XQ_ERR_SIGN_SCHEME));
    std::uint32_t storedScheme;
    std::memcpy(&storedScheme, s.sign.data() + XQ_DIGEST_CONTEXT_SIZE, 4);
    XQ_FUZZ_EQ(storedScheme, s.scheme);
    if (!knownScheme)  // the digest context is left as it was
        XQ_FUZZ_EQ(Bytes(s.sign.begin(), s.sign.begin() + XQ_DIGEST_CONTEXT_SIZE),
                   Bytes(XQ_DIGEST_CONTEXT_SIZE, 0));
    s.status = s.initStatus;
    s.data = TakeBytes(in, 300);
    std::size_t at = 0;
    for (std::size_t piece : Splits(in, s.data.size())) {
        const Bytes chunk(s.data.begin() + static_cast<std::ptrdiff_t>(at),
                          s.data.begin() + static_cast<std::ptrdiff_t>(at + piece));
        at += piece;
        const auto len = static_cast<std::uint32_t>(chunk.size());
        const std::uint32_t u =
            (verifyNames ? XQ_VerifyUpdate : XQ_SignUpdate)(s.sign.data(), chunk.data(), len);
        XQ_FUZZ_EQ(u, XQ_DigestUpdate(s.digest.data(), chunk.data(), len));
        if (s.status == XQ_OK) s.status = u;
    }
    XQ_FUZZ_EQ(Bytes(s.sign.begin(), s.sign.begin() + XQ_DIGEST_CONTEXT_SIZE), s.digest);
}

// The digest model's Final: its status, and the digest in s.digestOut.
std::uint32_t DigestFinalModel(Streams &s) {
    Bytes out(XQ_DIGEST_MAX_OUT);
    std::uint32_t outLen = 0;
    const std::uint32_t f = XQ_DigestFinal(s.digest.data(), out.data(), &outLen);
    if (f == XQ_OK) {
        out.resize(outLen);
        s.digestOut = out;
        if (const char *name = OpenSslName(s.id)) XQ_FUZZ_EQ(out, OsslDigest(name, s.data));
    }
    return f;
}

bool KnownScheme(std::uint32_t scheme) {
    return scheme == XQ_SIGN_RSA || scheme == XQ_SIGN_ISO9796 || scheme == XQ_SIGN_NONE;
}

// Verification of a signature as xq32.h documents it.
std::uint32_t VerifyModel(Streams &s, const Bytes &sig, const Bytes &key) {
    if (sig.size() > 256) return XQ_ERR_SIG_LEN;
    if (!KnownScheme(s.scheme)) return XQ_ERR_SIGN_SCHEME;
    if (const std::uint32_t f = DigestFinalModel(s); f != XQ_OK) return f;
    if (s.scheme == XQ_SIGN_NONE) return XQ_ERR_VERIFY;
    const Bytes &digest = s.digestOut;
    if (s.scheme == XQ_SIGN_RSA) {
        const RsaResult pub = RsaModel(true, sig, key);
        if (pub.status != XQ_OK) return pub.status;
        Bytes bare(256 - digest.size(), 0);
        bare.insert(bare.end(), digest.begin(), digest.end());
        if (pub.out == bare) return XQ_OK;
        const Bytes n(key.begin() + 2, key.begin() + 258);
        const Bytes encoded = Pkcs1Field(s.id, digest, SignificantLength(n));
        return !encoded.empty() && pub.out == encoded ? XQ_OK : XQ_ERR_VERIFY;
    }
    const IsoVerifyResult iso = IsoVerifyModel(sig, key, Bytes(256, 0), 0);
    if (iso.status != XQ_OK) return iso.status;
    const auto tail = iso.out.end() - static_cast<std::ptrdiff_t>(digest.size());
    return iso.z == digest.size() && std::equal(digest.begin(), digest.end(), tail)
               ? XQ_OK
               : XQ_ERR_VERIFY;
}

void CheckVerifyFinal(Streams &s, const Bytes &sig, const Bytes &key) {
    const Bytes before = s.sign;
    const std::uint32_t want = VerifyModel(s, sig, key);
    const Bytes copy = sig, k = key;
    const std::uint32_t v =
        XQ_VerifyFinal(s.sign.data(), copy.data(), static_cast<std::uint32_t>(copy.size()),
                       k.data(), static_cast<std::uint32_t>(k.size()));
    XQ_FUZZ_EQ(v, want);
    if (want == XQ_ERR_SIG_LEN || want == XQ_ERR_SIGN_SCHEME) XQ_FUZZ_EQ(s.sign, before);
}

// A signature for the verifier to take: arbitrary bytes, or one made here
// for the stream's digest (bare, PKCS #1 v1.5 from OpenSSL or built here,
// ISO/IEC 9796 through the library), then maybe damaged.
Bytes MakeSignature(FuzzedDataProvider &in, Streams &s, std::size_t key) {
    const int kind = in.ConsumeIntegralInRange<int>(0, 4);
    if (kind == 0 || !KnownScheme(s.scheme)) return TakeBytes(in, 300);
    // The digest the stream will give, from a copy of its digest context.
    Bytes copy = s.digest, digest(XQ_DIGEST_MAX_OUT);
    std::uint32_t len = 0;
    if (XQ_DigestFinal(copy.data(), digest.data(), &len) != XQ_OK) return TakeBytes(in, 300);
    digest.resize(len);
    const Bytes &pub = gKeys[key].records[0];
    const Bytes &full = gKeys[key].records[5];
    Bytes sig(256);
    std::uint32_t sigLen = 0;
    if (kind == 1) {  // bare
        Bytes padded(256 - digest.size(), 0);
        padded.insert(padded.end(), digest.begin(), digest.end());
        XQ_FUZZ_EQ(XQ_RSASign(sig.data(), &sigLen, padded.data(), 256, full.data(), 1410),
                   static_cast<std::uint32_t>(XQ_OK));
    } else if (kind == 2) {  // PKCS #1 v1.5
        const Bytes n(pub.begin() + 2, pub.begin() + 258);
        const char *name = OpenSslName(s.id);
        if (name != nullptr) {
            const Bytes ossl = OsslPkcs1Sign(gOsslKeys[key], name, digest);
            // OpenSSL's encoding is the one built here.
            const RsaResult opened = RsaModel(true, ossl, pub);
            XQ_FUZZ_EQ(opened.out, Pkcs1Field(s.id, digest, SignificantLength(n)));
            sig.assign(256 - ossl.size(), 0);
            sig.insert(sig.end(), ossl.begin(), ossl.end());
            sigLen = static_cast<std::uint32_t>(ossl.size());
        } else {
            const Bytes encoded = Pkcs1Field(s.id, digest, SignificantLength(n));
            if (encoded.empty()) return TakeBytes(in, 300);
            XQ_FUZZ_EQ(XQ_RSASign(sig.data(), &sigLen, encoded.data(), 256, full.data(), 1410),
                       static_cast<std::uint32_t>(XQ_OK));
        }
    } else {  // ISO/IEC 9796
        if (XQ_RSASign9796(sig.data(), &sigLen, digest.data(), len, full.data(), 1410) != XQ_OK)
            return TakeBytes(in, 300);
    }
    Bytes out = in.ConsumeBool() ? sig : Bytes(sig.end() - sigLen, sig.end());
    const int writes = in.ConsumeIntegralInRange<int>(0, 2);
    for (int i = 0; i < writes && !out.empty(); ++i)
        out[in.ConsumeIntegralInRange<std::size_t>(0, out.size() - 1)] ^=
            in.ConsumeIntegral<std::uint8_t>();
    return out;
}

void Verify(FuzzedDataProvider &in) {
    Streams s;
    Stream(in, s);
    const std::size_t key = PickKey(in);
    Bytes pub = gKeys[key].records[0];
    if (OneIn(in, 16)) pub.resize(in.ConsumeIntegralInRange<std::size_t>(0, 1500));
    const Bytes sig = MakeSignature(in, s, key);
    CheckVerifyFinal(s, sig, pub);
}

void Sign(FuzzedDataProvider &in) {
    Streams s;
    Stream(in, s);
    const std::size_t key = PickKey(in);
    const bool blob = OneIn(in, 3);
    Bytes keyBytes;
    std::string password;
    bool realKey = true;  // the key's own record or blob
    if (!blob) {
        constexpr std::uint32_t kLengths[] = {514, 642, 644, 1154, 1410};
        const std::uint32_t length = kLengths[in.ConsumeIntegralInRange<std::size_t>(0, 4)];
        keyBytes = gKeys[key].records[FindLayout(length) - kLayouts + 1];
        if (OneIn(in, 16)) {
            keyBytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, 1500));
            realKey = false;
        }
    } else {
        const BlobFormat &f = kBlobFormats[in.ConsumeIntegralInRange<std::size_t>(0, 4)];
        password = TakePassword(in);
        keyBytes = BuildBlob(gKeys[key].records[FindLayout(f.record) - kLayouts + 1], f, password);
        if (OneIn(in, 8)) password = TakePassword(in);
    }

    // The model.
    IsoSignResult want;
    bool modelled = true;  // false for a record whose J is not below n
    if (!KnownScheme(s.scheme)) {
        want.status = XQ_ERR_SIGN_SCHEME;
    } else if (const std::uint32_t d = DigestFinalModel(s); d != XQ_OK) {
        want.status = d;
    } else if (s.scheme == XQ_SIGN_NONE) {
        want.status = XQ_OK;
    } else {
        // The record the private operation sees, after a blob's checks.
        Bytes record = keyBytes;
        std::uint32_t blobStatus = XQ_OK;
        const BlobFormat *f = FindBlobFormat(static_cast<std::uint32_t>(keyBytes.size()));
        if (blob) {
            if (f == nullptr)
                blobStatus = XQ_ERR_PRIVKEY_LEN;
            else if (!Opens(password, keyBytes, *f))
                blobStatus = XQ_ERR_BAD_PASSWORD;
            else
                record = OpenedRecord(password, keyBytes, *f);
        }
        if (s.scheme == XQ_SIGN_RSA) {
            if (blobStatus != XQ_OK) {
                want.status = blobStatus;
            } else {
                const RsaResult r = RsaModel(false, s.digestOut, record);
                want = {r.status, r.out, r.outLen};
            }
        } else {
            Bytes block;
            IsoKeyFields fields;
            want.status = IsoSignChecks(s.digestOut, keyBytes, &block, &fields);
            if (want.status == XQ_OK && blobStatus != XQ_OK) want.status = blobStatus;
            if (want.status == XQ_OK && blob && fields.enciphered && (record[258 + 255] & 1) == 0)
                want.status = XQ_ERR_UNSUPPORTED;
            if (want.status == XQ_OK) {
                const Bytes n(keyBytes.begin() + static_cast<std::ptrdiff_t>(fields.n),
                              keyBytes.begin() + static_cast<std::ptrdiff_t>(fields.n + 256));
                want = IsoSignFinish(block, n, record, &modelled);
            }
        }
    }

    Bytes out(256, 0x7A);
    std::uint32_t outLen = 0x12345678u;
    const Bytes k = keyBytes;
    const std::uint32_t status =
        blob ? XQ_SignFinal_E(s.sign.data(), out.data(), &outLen, k.data(),
                              static_cast<std::uint32_t>(k.size()), password.c_str())
             : XQ_SignFinal(s.sign.data(), out.data(), &outLen, k.data(),
                            static_cast<std::uint32_t>(k.size()));
    XQ_FUZZ_EQ(status, want.status);
    if (status != XQ_OK || s.scheme == XQ_SIGN_NONE) {
        XQ_FUZZ_EQ(out, Bytes(256, 0x7A));
        XQ_FUZZ_EQ(outLen, 0x12345678u);
        return;
    }
    if (!modelled) return;
    XQ_FUZZ_EQ(out, want.out);
    XQ_FUZZ_EQ(outLen, want.outLen);
    if (!realKey || s.status != XQ_OK) return;  // no round trip after a refused piece

    // The signature verifies through a fresh context over the same data.
    Streams v;
    v.id = s.id;
    v.scheme = s.scheme;
    XQ_FUZZ_EQ(XQ_VerifyInit(v.sign.data(), v.id, v.scheme), static_cast<std::uint32_t>(XQ_OK));
    XQ_FUZZ_EQ(XQ_VerifyUpdate(v.sign.data(), s.data.data(),
                               static_cast<std::uint32_t>(s.data.size())),
               static_cast<std::uint32_t>(XQ_OK));
    const Bytes sig(out.end() - outLen, out.end());
    XQ_FUZZ_EQ(XQ_VerifyFinal(v.sign.data(), sig.data(), outLen, gKeys[key].records[0].data(),
                              XQ_RSA_PUBLIC_KEY_SIZE),
               static_cast<std::uint32_t>(XQ_OK));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    LoadProviders();
    for (std::size_t i = 0; i < std::size(kRsaKeys); ++i) {
        gKeys.push_back(MakeKeyRecords(kRsaKeys[i]));
        gOsslKeys[i] = OsslKey(kRsaKeys[i]);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
        Verify(in);
    else
        Sign(in);
    return 0;
}
