// OpenSSL's libcrypto as the model of the digests, HMACs and DES modes it
// has.  Single DES and RIPEMD-160 come from the "legacy" provider, which
// LoadProviders loads next to "default" (call it from LLVMFuzzerInitialize).
#ifndef XQ32_FUZZ_COMMON_OPENSSL_MODEL_H
#define XQ32_FUZZ_COMMON_OPENSSL_MODEL_H

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <xq32.h>

#include <cstdint>
#include <cstdlib>

#include "common/fuzz.h"

namespace xqfuzz {

inline void LoadProviders() {
    // Kept in statics: they stay loaded (and reachable) for the whole run.
    static OSSL_PROVIDER *const legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER *const fallback = OSSL_PROVIDER_load(nullptr, "default");
    if (legacy == nullptr || fallback == nullptr) {
        std::fprintf(stderr, "OpenSSL's legacy and default providers are needed\n");
        std::abort();
    }
}

// OpenSSL's name of a digest identifier it also offers, or null.
inline const char *OsslDigestName(std::uint32_t id) {
    switch (id) {
    case XQ_DIGEST_MD5: return "MD5";
    case XQ_DIGEST_SHA1: return "SHA1";
    case XQ_DIGEST_RIPEMD160: return "RIPEMD160";
    default: return nullptr;
    }
}

// The digest of data under OpenSSL's algorithm `name` ("MD5", "SHA1",
// "RIPEMD160").
inline Bytes OsslDigest(const char *name, const Bytes &data) {
    EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
    XQ_FUZZ_CHECK(md != nullptr);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLen = 0;
    XQ_FUZZ_CHECK(EVP_Digest(data.data(), data.size(), out, &outLen, md, nullptr) == 1);
    EVP_MD_free(md);
    return Bytes(out, out + outLen);
}

// HMAC (RFC 2104) of data under key with OpenSSL's digest `name`.
inline Bytes OsslHmac(const char *name, const Bytes &key, const Bytes &data) {
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    XQ_FUZZ_CHECK(mac != nullptr);
    EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>(name), 0),
        OSSL_PARAM_construct_end()};
    static const unsigned char kEmpty = 0;
    XQ_FUZZ_CHECK(EVP_MAC_init(ctx, key.empty() ? &kEmpty : key.data(), key.size(), params) == 1);
    XQ_FUZZ_CHECK(EVP_MAC_update(ctx, data.data(), data.size()) == 1);
    unsigned char out[EVP_MAX_MD_SIZE];
    std::size_t outLen = 0;
    XQ_FUZZ_CHECK(EVP_MAC_final(ctx, out, &outLen, sizeof out) == 1);
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    return Bytes(out, out + outLen);
}

// A DES or triple-DES cipher of OpenSSL running one mode without padding,
// kept across calls so that its chaining value carries on as the
// library's does.  OFB with 8-bit feedback, which OpenSSL lacks, is built
// here from its ECB block: each step enciphers the register, hands out
// the first byte and shifts it in (FIPS 81, appendix E).
class OsslDes {
public:
    // algorithm 1 (DES) or 3 (triple DES, 16- or 24-byte key); mode 1..6.
    OsslDes(std::uint32_t algorithm, std::uint32_t mode, const Bytes &key, const Bytes &iv,
            bool encrypt)
        : ofb8_(mode == 6) {
        // A 16-byte triple-DES key is k1 k2 k1 (OpenSSL has no two-key CFB-8).
        Bytes key3 = key;
        if (key3.size() == 16) key3.insert(key3.end(), key.begin(), key.begin() + 8);
        EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, CipherName(algorithm, mode), nullptr);
        XQ_FUZZ_CHECK(cipher != nullptr);
        ctx_ = EVP_CIPHER_CTX_new();
        XQ_FUZZ_CHECK(EVP_CipherInit_ex2(ctx_, cipher, key3.data(), ofb8_ ? nullptr : iv.data(),
                                         ofb8_ ? 1 : (encrypt ? 1 : 0), nullptr) == 1);
        EVP_CIPHER_CTX_set_padding(ctx_, 0);
        EVP_CIPHER_free(cipher);
        for (int i = 0; i < 8; ++i) register_[i] = iv[static_cast<std::size_t>(i)];
    }
    ~OsslDes() { EVP_CIPHER_CTX_free(ctx_); }
    OsslDes(const OsslDes &) = delete;
    OsslDes &operator=(const OsslDes &) = delete;

    // The mode over data; ECB, CBC, CFB-64 and OFB-64 take whole blocks only.
    Bytes Run(const Bytes &data) {
        Bytes out(data.size());
        if (data.empty()) return out;
        if (ofb8_) {
            for (std::size_t i = 0; i < data.size(); ++i) {
                unsigned char block[8];
                int n = 0;
                XQ_FUZZ_CHECK(EVP_CipherUpdate(ctx_, block, &n, register_, 8) == 1 && n == 8);
                for (int j = 0; j < 7; ++j) register_[j] = register_[j + 1];
                register_[7] = block[0];
                out[i] = static_cast<std::uint8_t>(data[i] ^ block[0]);
            }
            return out;
        }
        int n = 0;
        XQ_FUZZ_CHECK(EVP_CipherUpdate(ctx_, out.data(), &n, data.data(),
                                       static_cast<int>(data.size())) == 1);
        XQ_FUZZ_CHECK(static_cast<std::size_t>(n) == data.size());
        return out;
    }

private:
    static const char *CipherName(std::uint32_t algorithm, std::uint32_t mode) {
        static const char *const kDes[] = {"DES-ECB", "DES-CBC", "DES-CFB", "DES-CFB8",
                                           "DES-OFB", "DES-ECB"};
        static const char *const kEde3[] = {"DES-EDE3-ECB", "DES-EDE3-CBC", "DES-EDE3-CFB",
                                            "DES-EDE3-CFB8", "DES-EDE3-OFB", "DES-EDE3-ECB"};
        return (algorithm == 1 ? kDes : kEde3)[mode - 1];
    }

    EVP_CIPHER_CTX *ctx_ = nullptr;
    bool ofb8_;
    unsigned char register_[8] = {};
};

}  // namespace xqfuzz

#endif  // XQ32_FUZZ_COMMON_OPENSSL_MODEL_H
