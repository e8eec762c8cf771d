// The raw RSA operations: the private operation on layout 1410 (Chinese
// remainder method) against OpenSSL's RSA_private_decrypt, the private
// operation on layout 514 (n and d only, one full-width exponentiation)
// against BN_mod_exp_mont_consttime with d and a Montgomery context prepared
// once, and the public operation against RSA_public_encrypt, all without
// padding, at 1024 and 2048 bits.  OpenSSL's private operation runs as its
// callers get it, with blinding.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <xq32.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "contest.h"

namespace ratios {
namespace {

struct Key {
    int bits = 0;
    RSA *rsa = nullptr;  // owned by pkey
    EVP_PKEY *pkey = nullptr;
    BN_MONT_CTX *mont = nullptr;
    BN_CTX *bnCtx = nullptr;
    Bytes input;  // modulus length, below n
    Bytes public514 = Bytes(514, 0), private514 = Bytes(514, 0), private1410 = Bytes(1410, 0);
};

void Put(const BIGNUM *bn, Bytes &record, std::size_t offset, int width) {
    BN_bn2binpad(bn, record.data() + offset, width);
}

std::shared_ptr<Key> MakeKey(int bits) {
    auto k = std::make_shared<Key>();
    k->bits = bits;
    k->pkey = EVP_RSA_gen(static_cast<unsigned>(bits));
    if (k->pkey == nullptr) {
        std::fprintf(stderr, "OpenSSL could not generate an RSA key\n");
        std::exit(1);
    }
    k->rsa = const_cast<RSA *>(EVP_PKEY_get0_RSA(k->pkey));
    const BIGNUM *n, *e, *d, *p, *q, *dp, *dq, *qinv;
    RSA_get0_key(k->rsa, &n, &e, &d);
    RSA_get0_factors(k->rsa, &p, &q);
    RSA_get0_crt_params(k->rsa, &dp, &dq, &qinv);
    for (Bytes *r : {&k->public514, &k->private514, &k->private1410}) {
        (*r)[0] = static_cast<std::uint8_t>(bits >> 8);
        (*r)[1] = static_cast<std::uint8_t>(bits);
        Put(n, *r, 2, 256);
    }
    Put(e, k->public514, 258, 256);
    Put(d, k->private514, 258, 256);
    Put(e, k->private1410, 258, 256);
    Put(d, k->private1410, 514, 256);
    Put(p, k->private1410, 770, 128);
    Put(q, k->private1410, 898, 128);
    Put(dp, k->private1410, 1026, 128);
    Put(dq, k->private1410, 1154, 128);
    Put(qinv, k->private1410, 1282, 128);
    k->bnCtx = BN_CTX_new();
    k->mont = BN_MONT_CTX_new();
    BN_MONT_CTX_set(k->mont, n, k->bnCtx);
    k->input = Pattern(static_cast<std::size_t>(bits / 8), static_cast<std::uint8_t>(bits));
    k->input[0] &= 0x3F;  // below n, whose top bit is set
    return k;
}

// XQ32 writes 256 bytes, right-aligned: the modulus-length tail is compared.
void XqOp(const Key &k, const Bytes &record, bool isPrivate, Bytes &out) {
    std::uint8_t full[256];
    std::uint32_t n = 0;
    (isPrivate ? XQ_RSADecrypt : XQ_RSAEncrypt)(full, &n, k.input.data(),
                                                static_cast<std::uint32_t>(k.input.size()),
                                                record.data(),
                                                static_cast<std::uint32_t>(record.size()));
    out.assign(full + 256 - k.bits / 8, full + 256);
}

}  // namespace

void AddRsa(std::vector<Contest> &contests) {
    for (int bits : {1024, 2048}) {
        auto k = MakeKey(bits);
        const std::string size = "RSA-" + std::to_string(bits);
        contests.push_back(
            {size + " private (1410)",
             [k](Bytes &out) { XqOp(*k, k->private1410, true, out); },
             [k](Bytes &out) {
                 out.resize(k->input.size());
                 RSA_private_decrypt(static_cast<int>(k->input.size()), k->input.data(),
                                     out.data(), k->rsa, RSA_NO_PADDING);
             }});
        contests.push_back(
            {size + " private (514)",
             [k](Bytes &out) { XqOp(*k, k->private514, true, out); },
             [k](Bytes &out) {
                 const BIGNUM *n, *e, *d;
                 RSA_get0_key(k->rsa, &n, &e, &d);
                 BIGNUM *c = BN_bin2bn(k->input.data(), static_cast<int>(k->input.size()), nullptr);
                 BIGNUM *m = BN_new();
                 BN_mod_exp_mont_consttime(m, c, d, n, k->bnCtx, k->mont);
                 out.resize(k->input.size());
                 BN_bn2binpad(m, out.data(), static_cast<int>(out.size()));
                 BN_free(c);
                 BN_clear_free(m);
             }});
        contests.push_back(
            {size + " public (e=65537)",
             [k](Bytes &out) { XqOp(*k, k->public514, false, out); },
             [k](Bytes &out) {
                 out.resize(k->input.size());
                 RSA_public_encrypt(static_cast<int>(k->input.size()), k->input.data(), out.data(),
                                    k->rsa, RSA_NO_PADDING);
             }});
    }
}

}  // namespace ratios
