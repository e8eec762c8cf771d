// The bare RSA operation (PKCS #1 v2.2 RSAEP/RSADP, section 5.1, without
// any encoding) over the key-record layouts.
// Private layouts with the primes use the Chinese remainder method with
// Garner's recombination.
//
// CT: the private operation is constant-time in the private fields (d, p,
// q, the prime exponents and the coefficient): BnModExpSecret for layout
// 514, BnCrtExp and BnCrtExpD (see their notes) for the others.  What is
// public: the input and n, the width classes of n and of the primes, the
// outcome of each range check the record must pass (d >= n, a prime of 0
// or 1), and the result with its length, which the caller receives.  The
// public operation is variable-time: nothing in it is secret.
#include "rsa/rsa.h"

#include "bignum/bignum.h"
#include "frame/declassify.h"
#include "frame/frame.h"
#include "frame/table.h"

namespace xq {
namespace {

bool InputLengthOk(std::uint32_t inLen) { return inLen != 0 && inLen <= kBnBytes; }

void Load(BigNum *dst, const std::uint8_t *key, RsaField field) {
    BnFromBytes(dst, key + field.offset, field.width);
}

enum class Exponent { kPublic, kSecret };

// 1 when a secret x is below the word w.  CT: computed with masks; the
// caller declassifies the outcome of the check.
std::uint32_t SecretBelowWord(const BigNum *x, std::uint32_t w) {
    Wiped<BigNum> bound;
    BnSetWord(bound.get(), w);
    return BnLessSecret(x, bound.get());
}

// Runs the operation of `layout` on a checked input length.
std::uint32_t Operate(const RsaLayout &layout, std::uint8_t *out, std::uint32_t *outLen,
                      const std::uint8_t *in, std::uint32_t inLen, const std::uint8_t *key,
                      Exponent kind) {
    Wiped<BigNum> x, y, n, exponent, p, q, dp, dq, qinv;
    BnFromBytes(x.get(), in, inLen);
    if (layout.exponent.present()) Load(exponent.get(), key, layout.exponent);

    if (layout.modulus.present()) {
        Load(n.get(), key, layout.modulus);
        if (BnGreaterEq(x.get(), n.get())) return XQ_ERR_RSA_DATA;
        // CT: the check d < n is declassified: only its outcome is learnt.
        const std::uint32_t exponentTooLarge =
            kind == Exponent::kPublic ? BnGreaterEq(exponent.get(), n.get())
                                      : Declassified(1u - BnLessSecret(exponent.get(), n.get()));
        if (exponentTooLarge != 0) return XQ_ERR_RSA_DATA;
    }

    if (!layout.prime1.present()) {
        // d < n, so d has no more bits than n, a public length.
        if (kind == Exponent::kPublic)
            BnModExp(x.get(), exponent.get(), n.get(), y.get());
        else
            BnModExpSecret(x.get(), exponent.get(), BnBitLength(n.get()), n.get(), y.get());
    } else {
        Load(p.get(), key, layout.prime1);
        Load(q.get(), key, layout.prime2);
        Load(qinv.get(), key, layout.coefficient);
        // A prime of 0 would reduce modulo 0, and where the prime exponents
        // are derived as d mod (p-1) and d mod (q-1) so would a prime of 1;
        // such a record cannot be a key.  With stored exponents a prime of 1
        // gives the method's defined result.
        // CT: the outcome of this check is declassified.
        const std::uint32_t smallest = layout.exponent1.present() ? 1 : 2;
        if (Declassified(SecretBelowWord(p.get(), smallest) | SecretBelowWord(q.get(), smallest)))
            return XQ_ERR_RSA_DATA;
        if (layout.exponent1.present()) {
            Load(dp.get(), key, layout.exponent1);
            Load(dq.get(), key, layout.exponent2);
            BnCrtExp(y.get(), x.get(), p.get(), q.get(), dp.get(), dq.get(), qinv.get());
        } else {
            BnCrtExpD(y.get(), x.get(), exponent.get(), p.get(), q.get(), qinv.get());
        }
    }

    // A BigNum never needs more than 256 bytes, so the result always fits
    // the output field.  CT: its length is counted with masks; the caller
    // learns it anyway.
    *outLen = BnByteLengthSecret(y.get());
    BnToBytes(out, y.get(), kBnBytes);
    return XQ_OK;
}

}  // namespace

const RsaLayout *RsaFindPrivateLayout(std::uint32_t length) noexcept {
    return FindRowBy(kRsaPrivateLayouts, &RsaLayout::length, length);
}

std::uint32_t RsaPublicOp(std::uint8_t *out, std::uint32_t *outLen, const std::uint8_t *in,
                          std::uint32_t inLen, const std::uint8_t *key) noexcept {
    if (!InputLengthOk(inLen)) return XQ_ERR_RSA_DATA;
    return Operate(kRsaLayout514, out, outLen, in, inLen, key, Exponent::kPublic);
}

std::uint32_t RsaPrivateOp(std::uint8_t *out, std::uint32_t *outLen, const std::uint8_t *in,
                           std::uint32_t inLen, const std::uint8_t *key,
                           std::uint32_t keyLen) noexcept {
    if (!InputLengthOk(inLen)) return XQ_ERR_RSA_DATA;
    const RsaLayout *layout = RsaFindPrivateLayout(keyLen);
    if (layout == nullptr) return XQ_ERR_PRIVKEY_LEN;
    return Operate(*layout, out, outLen, in, inLen, key, Exponent::kSecret);
}

std::uint32_t RsaPublicKeyOp(std::uint8_t *out, std::uint32_t *outLen, const std::uint8_t *in,
                             std::uint32_t inLen, const std::uint8_t *key,
                             std::uint32_t keyLen) noexcept {
    if (!InputLengthOk(inLen)) return XQ_ERR_RSA_DATA;
    if (keyLen != XQ_RSA_PUBLIC_KEY_SIZE) return XQ_ERR_PUBKEY_LEN;
    return RsaPublicOp(out, outLen, in, inLen, key);
}

}  // namespace xq
