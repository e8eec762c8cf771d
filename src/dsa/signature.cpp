// DSA signature generation and verification (FIPS 186-2, section 5 and 6).
#include <cstring>

#include "dsa/dsa.h"
#include "frame/declassify.h"
#include "frame/frame.h"

namespace xq {
namespace {

constexpr std::uint32_t kField = kBnBytes;

struct SignState {
    BigNum p, q, g, x, m, k, r, s;
};

struct SignWork {
    BigNum kInv, xr, sum, t;
};

struct VerifyState {
    BigNum p, q, g, y, m, r, s, w, u1, u2, v;
};

}  // namespace

void DsaSignWithK(const BigNum *p, const BigNum *q, const BigNum *g, const BigNum *x,
                  const BigNum *m, const BigNum *k, BigNum *r, BigNum *s) noexcept {
    Wiped<SignWork> w;
    const std::uint32_t qBits = BnBitLength(q);
    // CT: g^k mod p is public (a verifier computes it), so its reduction is
    // too: declassified.
    BnModExpSecret(g, k, qBits > 160 ? qBits : 160, p, r);
    Declassify(r, sizeof *r);
    BnMod(r, q);
    BnModSecret(x, kBnBits, q, &w->xr);  // x is taken as the record holds it
    BnMulModSecret(&w->xr, r, q, &w->xr);
    BnMod(m, q, &w->t);
    BnAddModSecret(&w->t, &w->xr, q, &w->sum);
    BnModInverseSecret(k, q, &w->kInv);
    BnMulModSecret(&w->kInv, &w->sum, q, s);
    // CT: s is the signature's second half, published (or, when 0,
    // discarded for a new k): declassified.
    Declassify(s, sizeof *s);
}

std::uint32_t DsaSign(DsaSignature *signature, void *random, const std::uint8_t *data,
                      std::uint32_t dataLen, const DsaPrivateKey *privateKey) noexcept {
    if (dataLen > kBnBytes) return XQ_ERR_DATA_LEN;
    Wiped<SignState> st;
    BnFromBytes(&st->p, privateKey->p, kField);
    BnFromBytes(&st->q, privateKey->q, kField);
    BnFromBytes(&st->g, privateKey->g, kField);
    BnFromBytes(&st->x, privateKey->x, kField);
    BnFromBytes(&st->m, data, dataLen);
    if (DsaDegenerateBase(&st->p, &st->g)) return XQ_ERR_DSA_G;

    // FIPS 186-2, section 5: a k giving r = 0 or s = 0 is replaced.  A
    // record can make every k fail (g of order 1 modulo a composite p,
    // x = 0 with m = 0 mod q), so the number of draws is bounded.
    for (std::uint32_t attempt = 0; attempt < kDsaSignAttempts; ++attempt) {
        const std::uint32_t status = DsaDrawSecret(random, &st->q, kDsaSignChain, &st->k);
        if (status != XQ_OK) return status;
        DsaSignWithK(&st->p, &st->q, &st->g, &st->x, &st->m, &st->k, &st->r, &st->s);
        if (!BnIsZero(&st->r) && !BnIsZero(&st->s)) {
            BnToBytes(signature->r, &st->r, kField);
            BnToBytes(signature->s, &st->s, kField);
            return XQ_OK;
        }
    }
    return XQ_ERR_DSA_G;
}

std::uint32_t DsaVerify(const DsaSignature *signature, const std::uint8_t *data,
                        std::uint32_t dataLen, const DsaPublicKey *publicKey) noexcept {
    if (dataLen > kBnBytes) return XQ_ERR_DATA_LEN;
    Wiped<VerifyState> st;
    BnFromBytes(&st->q, publicKey->q, kField);
    BnFromBytes(&st->r, signature->r, kField);
    BnFromBytes(&st->s, signature->s, kField);
    const bool badS = BnIsZero(&st->s) || BnGreaterEq(&st->s, &st->q);
    if (badS) return XQ_ERR_DSA_S;
    if (BnIsZero(&st->r) || BnGreaterEq(&st->r, &st->q)) return XQ_ERR_DSA_R;

    BnFromBytes(&st->p, publicKey->p, kField);
    BnFromBytes(&st->g, publicKey->g, kField);
    BnFromBytes(&st->y, publicKey->y, kField);
    BnFromBytes(&st->m, data, dataLen);
    BnModInverse(&st->s, &st->q, &st->w);
    BnMulMod(&st->m, &st->w, &st->q, &st->u1);
    BnMulMod(&st->r, &st->w, &st->q, &st->u2);
    BnModExp2(&st->g, &st->u1, &st->y, &st->u2, &st->p, &st->v);  // g^u1 y^u2 mod p
    BnMod(&st->v, &st->q);
    return BnEqual(&st->v, &st->r) ? XQ_OK : XQ_ERR_DSA_VERIFY;
}

}  // namespace xq
