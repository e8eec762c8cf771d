// Digests, DES and triple-DES in CBC mode, and HMAC, each through the one-
// call export a caller would use, against OpenSSL's fastest public path for
// the same work: a reused EVP_MD_CTX, a reused EVP_CIPHER_CTX initialised
// per message, and a fetched EVP_MAC whose digest is set once, keyed per
// message.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <xq32.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "contest.h"

namespace ratios {
namespace {

// DES-CBC and MD4-era digests live in OpenSSL's legacy provider.
void LoadProviders() {
    static const bool loaded = [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        return true;
    }();
    (void)loaded;
}

[[noreturn]] void Missing(const char *what) {
    std::fprintf(stderr, "OpenSSL offers no %s here\n", what);
    std::exit(1);
}

void AddDigest(std::vector<Contest> &contests, const char *label, std::uint32_t id,
               const char *evpName, std::size_t size) {
    auto data = std::make_shared<Bytes>(Pattern(size, 1));
    EVP_MD *md = EVP_MD_fetch(nullptr, evpName, nullptr);
    if (md == nullptr) Missing(evpName);
    std::shared_ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    contests.push_back(
        {std::string(label) + " " + (size >= 1024 ? std::to_string(size / 1024) + " KiB"
                                                  : std::to_string(size) + " B"),
         [data, id](Bytes &out) {
             out.resize(XQ_DIGEST_MAX_OUT);
             std::uint32_t n = 0;
             XQ_DigestBlock(out.data(), &n, data->data(), static_cast<std::uint32_t>(data->size()),
                            id);
             out.resize(n);
         },
         [data, md, ctx](Bytes &out) {
             out.resize(EVP_MAX_MD_SIZE);
             unsigned n = 0;
             EVP_DigestInit_ex2(ctx.get(), md, nullptr);
             EVP_DigestUpdate(ctx.get(), data->data(), data->size());
             EVP_DigestFinal_ex(ctx.get(), out.data(), &n);
             out.resize(n);
         }});
}

void AddCipher(std::vector<Contest> &contests, const char *label, std::uint32_t algorithm,
               const char *evpName, bool decrypt, std::size_t size) {
    const std::uint32_t keyLength = algorithm == XQ_CIPHER_DES ? 8 : 24;
    auto key = std::make_shared<Bytes>(Pattern(keyLength, 2));
    auto iv = std::make_shared<Bytes>(Pattern(8, 3));
    auto data = std::make_shared<Bytes>(Pattern(size, 4));
    EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, evpName, nullptr);
    if (cipher == nullptr) Missing(evpName);
    std::shared_ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    contests.push_back(
        {std::string(label) + (decrypt ? " decrypt " : " encrypt ") +
             std::to_string(size / 1024) + " KiB",
         [=](Bytes &out) {
             out.resize(size);
             std::uint32_t n = 0;
             (decrypt ? XQ_DecryptBlock : XQ_EncryptBlock)(
                 out.data(), &n, data->data(), static_cast<std::uint32_t>(size), key->data(),
                 keyLength, iv->data(), XQ_NO_PAD, XQ_MODE_CBC, algorithm);
             out.resize(n);
         },
         [=](Bytes &out) {
             out.resize(size + 8);
             int n = 0, tail = 0;
             EVP_CipherInit_ex2(ctx.get(), cipher, key->data(), iv->data(), decrypt ? 0 : 1,
                                nullptr);
             EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
             EVP_CipherUpdate(ctx.get(), out.data(), &n, data->data(), static_cast<int>(size));
             EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail);
             out.resize(static_cast<std::size_t>(n + tail));
         }});
}

void AddHmac(std::vector<Contest> &contests, const char *label, std::uint32_t id,
             const char *digest, std::size_t size) {
    auto key = std::make_shared<Bytes>(Pattern(20, 5));
    auto data = std::make_shared<Bytes>(Pattern(size, 6));
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (mac == nullptr) Missing("HMAC");
    // The digest is chosen once; each message then keys the MAC afresh.
    std::shared_ptr<EVP_MAC_CTX> ctx(EVP_MAC_CTX_new(mac), EVP_MAC_CTX_free);
    std::string name(digest);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, name.data(), 0),
        OSSL_PARAM_construct_end()};
    EVP_MAC_CTX_set_params(ctx.get(), params);
    contests.push_back(
        {std::string(label) + " " + (size >= 1024 ? std::to_string(size / 1024) + " KiB"
                                                  : std::to_string(size) + " B"),
         [=](Bytes &out) {
             out.resize(XQ_DIGEST_MAX_OUT);
             std::uint32_t n = XQ_DIGEST_MAX_OUT;
             XQ_MacBlock(out.data(), &n, data->data(), static_cast<std::uint32_t>(size),
                         key->data(), static_cast<std::uint32_t>(key->size()), nullptr, 0, id);
             out.resize(n);
         },
         [=](Bytes &out) {
             out.resize(EVP_MAX_MD_SIZE);
             std::size_t n = 0;
             EVP_MAC_init(ctx.get(), key->data(), key->size(), nullptr);
             EVP_MAC_update(ctx.get(), data->data(), size);
             EVP_MAC_final(ctx.get(), out.data(), &n, out.size());
             out.resize(n);
         }});
}

}  // namespace

void AddSymmetric(std::vector<Contest> &contests) {
    LoadProviders();
    for (std::size_t size : {64, 16384}) AddDigest(contests, "SHA-1", XQ_DIGEST_SHA1, "SHA1", size);
    for (std::size_t size : {64, 16384}) AddDigest(contests, "MD5", XQ_DIGEST_MD5, "MD5", size);
    for (std::size_t size : {64, 16384})
        AddDigest(contests, "RIPEMD-160", XQ_DIGEST_RIPEMD160, "RIPEMD160", size);
    for (bool decrypt : {false, true}) {
        AddCipher(contests, "DES-CBC", XQ_CIPHER_DES, "DES-CBC", decrypt, 16384);
        AddCipher(contests, "3DES-CBC", XQ_CIPHER_3DES, "DES-EDE3-CBC", decrypt, 16384);
    }
    for (std::size_t size : {64, 16384}) AddHmac(contests, "HMAC-SHA1", XQ_HMAC_SHA1, "SHA1", size);
}

}  // namespace ratios
