// RSA key generation with strong primes (Gordon's construction, as in ANSI
// X9.31), d taken modulo lambda(n) = lcm(p - 1, q - 1) (PKCS #1 v2.2, 3.2),
// and a Chinese-remainder self-test of every key before it is written.
//
// CT: not constant-time.  How long the prime searches run, and how often a
// pair is rejected, depends on the secret primes; the exponentiations use
// BnModExp's fixed-window Montgomery ladder.  Every working number is wiped.
#include <cstring>

#include "bignum/bignum.h"
#include "frame/frame.h"
#include "prime/prime.h"
#include "random/random.h"
#include "rsa/rsa.h"

namespace xq {
namespace {

constexpr std::uint32_t kMinModulusBits = 512;
constexpr std::uint32_t kMaxModulusBits = kBnBits;
constexpr std::uint32_t kPairAttempts = 5;       // q draws per p
constexpr std::uint32_t kClosenessBit = 201;     // |p - q| >= 2^201 for equal halves
constexpr std::uint32_t kSmallExponentBits = 17;  // below: trial division decides

constexpr std::uint32_t kBitsLength = 2;  // the leading 16-bit `bits` field
constexpr RsaField kPublicModulus = kRsaLayout514.modulus;
constexpr RsaField kPublicExponent = kRsaLayout514.exponent;  // e in the public record
static_assert(kPublicExponent.offset == RsaPublicExponentField(kRsaFullLayout).offset);

struct KeyGenState {
    BigNum one;
    BigNum bound;  // 2^201
    BigNum e;
    BigNum p;
    BigNum q;
    BigNum n;
    BigNum d;
    BigNum lambda;
    BigNum exponent1;
    BigNum exponent2;
    BigNum coefficient;
    BigNum t1;  // the two temporaries
    BigNum t2;
};

// Method 3: the decimal text at the start of the public record's exponent
// field, ended by a zero byte inside the field.
std::uint32_t ReadExponent(void *random, const std::uint8_t *publicKey, std::uint32_t kind,
                           std::uint32_t modulusBits, XQ_PROGRESS callback, void *callbackArg,
                           BigNum *e) {
    const std::uint8_t *text = publicKey + kPublicExponent.offset;
    const void *end = std::memchr(text, 0, kRsaWide);
    if (end == nullptr) return XQ_ERR_RSA_EXP_VALUE;
    const auto length = static_cast<std::uint32_t>(static_cast<const std::uint8_t *>(end) - text);
    BnFromDecimal(e, reinterpret_cast<const char *>(text), length);
    // e = 1 would make d = 1, and an e of the modulus length or longer fails
    // every public operation (e must be below n).
    if (BnLessWord(e, 3) || BnBitLength(e) >= modulusBits) return XQ_ERR_RSA_EXP_VALUE;
    const bool small = BnBitLength(e) < kSmallExponentBits;
    bool ok = false;
    if (kind == 1) {
        ok = BnTestBit(e, 0) && (!small || BnIsPrimeSmall(e));
    } else if (small) {
        ok = BnIsPrimeSmall(e) != 0;
    } else {
        std::uint32_t isPrime = 0;
        const std::uint32_t status = BnIsProbablePrime(random, e, 0, callback, callbackArg, &isPrime);
        ok = status == XQ_OK && isPrime;
    }
    return ok ? XQ_OK : XQ_ERR_RSA_EXP_VALUE;
}

std::uint32_t ChooseExponent(const RSAKeyGenParams *params, void *random, XQ_PROGRESS callback,
                             void *callbackArg, std::uint32_t modulusBits,
                             const std::uint8_t *publicKey, KeyGenState &st) {
    const std::uint32_t bits = params->exponentBits;
    switch (params->exponentMethod) {
    case 1:
        BnSetWord(&st.e, 65537);
        return XQ_OK;
    case 2:
        if (params->exponentKind == 1) return BnRandom(random, bits, 0, 1, &st.e);
        if (bits < kSmallExponentBits) return BnSmallPrime(random, bits, &st.e);
        for (std::uint32_t found = 0; !found;) {
            const std::uint32_t status = BnFindPrime(random, nullptr, callback, callbackArg, bits,
                                                     nullptr, &st.one, 0, &st.e, &found);
            if (status != XQ_OK) return status;
        }
        return XQ_OK;
    case 3:
        return ReadExponent(random, publicKey, params->exponentKind, modulusBits, callback, callbackArg,
                            &st.e);
    default:
        return XQ_ERR_RSA_EXP_METHOD;
    }
}

// Draws p and then up to five q until n = p q has exactly modulusBits bits
// and gcd(e, (p - 1)(q - 1)) = 1.  *accepted = 0 asks for a new p.
std::uint32_t DrawPair(void *random, XQ_PROGRESS callback, void *callbackArg,
                       std::uint32_t modulusBits, KeyGenState &st, bool *accepted) {
    const std::uint32_t half1 = modulusBits / 2, half2 = modulusBits - half1;
    const bool equalHalves = half1 == half2;
    *accepted = false;
    std::uint32_t status = BnStrongPrime(random, half1, callback, callbackArg, &st.e, &st.p);
    if (status != XQ_OK) return status;
    for (std::uint32_t attempt = 0; attempt < kPairAttempts; ++attempt) {
        status = BnStrongPrime(random, half2, callback, callbackArg, &st.e, &st.q);
        if (status != XQ_OK) return status;
        if (equalHalves) {
            if (BnGreater(&st.p, &st.q))
                BnSub(&st.p, &st.q, &st.t1);
            else
                BnSub(&st.q, &st.p, &st.t1);
            if (BnLess(&st.t1, &st.bound)) continue;
        }
        BnMul(&st.p, &st.q, &st.n);
        const std::uint32_t length = BnBitLength(&st.n);
        if (length == modulusBits) {
            BnSubWord(&st.p, 1, &st.t1);
            BnSubWord(&st.q, 1, &st.t2);
            BnMul(&st.t1, &st.t2);
            BnGcd(&st.e, &st.t1, &st.t1);
            if (BnEqualWord(&st.t1, 1)) {
                *accepted = true;
                return XQ_OK;
            }
        } else if (equalHalves && (length > modulusBits) == BnGreater(&st.p, &st.q)) {
            // Too long: keep the smaller prime as p; too short: the larger.
            BnSwap(&st.p, &st.q);
        }
    }
    return XQ_OK;
}

// lambda, d, then p < q and the Chinese-remainder values.
void DerivePrivate(KeyGenState &st) {
    BnSubWord(&st.p, 1, &st.t1);
    BnSubWord(&st.q, 1, &st.t2);
    BnLcm(&st.t1, &st.t2, &st.lambda);
    BnModInverse(&st.e, &st.lambda, &st.d);
    if (BnGreaterEq(&st.p, &st.q)) BnSwap(&st.p, &st.q);
    BnModInverse(&st.q, &st.p, &st.coefficient);
    BnSubWord(&st.p, 1, &st.t1);
    BnMod(&st.d, &st.t1, &st.exponent1);
    BnSubWord(&st.q, 1, &st.t2);
    BnMod(&st.d, &st.t2, &st.exponent2);
}

// m^(d e) = m for a random m of L - 1 bits, the private side by the
// Chinese remainder method.  Sets *passed.
std::uint32_t SelfTest(void *random, KeyGenState &st, bool *passed) {
    const std::uint32_t status = BnRandom(random, BnBitLength(&st.n) - 1, 0, 0, &st.t1);
    if (status != XQ_OK) return status;
    BnCrtExp(&st.t2, &st.t1, &st.p, &st.q, &st.exponent1, &st.exponent2, &st.coefficient);
    BnModExpTo(&st.t2, &st.e, &st.n);
    *passed = BnEqual(&st.t1, &st.t2) != 0;
    return XQ_OK;
}

void Put(std::uint8_t *record, RsaField field, const BigNum *x) {
    BnToBytes(record + field.offset, x, field.width);
}

void WriteKey(const KeyGenState &st, std::uint8_t *publicKey, std::uint8_t *fullKey) {
    const std::uint32_t bits = BnBitLength(&st.n);
    PutU16BE(publicKey, bits);
    Put(publicKey, kPublicModulus, &st.n);
    Put(publicKey, kPublicExponent, &st.e);
    constexpr const RsaLayout &kFull = kRsaFullLayout;
    PutU16BE(fullKey, bits);
    Put(fullKey, kFull.modulus, &st.n);
    Put(fullKey, RsaPublicExponentField(kFull), &st.e);
    Put(fullKey, kFull.exponent, &st.d);
    Put(fullKey, kFull.prime1, &st.p);
    Put(fullKey, kFull.prime2, &st.q);
    Put(fullKey, kFull.exponent1, &st.exponent1);
    Put(fullKey, kFull.exponent2, &st.exponent2);
    Put(fullKey, kFull.coefficient, &st.coefficient);
}

}  // namespace

std::uint32_t RsaGenerateFull(const RSAKeyGenParams *params, void *random, XQ_PROGRESS callback,
                              void *callbackArg, std::uint32_t modulusBits,
                              std::uint8_t *publicKey, std::uint8_t *fullKey) noexcept {
    if (modulusBits < kMinModulusBits || modulusBits > kMaxModulusBits)
        return XQ_ERR_RSA_MODULUS_LEN;
    if (params->exponentKind != 1 && params->exponentKind != 2) return XQ_ERR_RSA_EXP_KIND;
    if (params->exponentMethod == 2 &&
        (params->exponentBits < 2 || params->exponentBits > modulusBits - 1))
        return XQ_ERR_RSA_EXP_LEN;

    Wiped<KeyGenState> held;
    KeyGenState &st = *held;
    BnSetWord(&st.one, 1);
    BnSetBit(&st.bound, kClosenessBit);
    std::uint32_t status =
        ChooseExponent(params, random, callback, callbackArg, modulusBits, publicKey, st);
    if (status != XQ_OK) return status;

    for (;;) {
        bool accepted = false;
        status = DrawPair(random, callback, callbackArg, modulusBits, st, &accepted);
        if (status != XQ_OK) return status;
        if (!accepted) continue;
        DerivePrivate(st);
        bool passed = false;
        status = SelfTest(random, st, &passed);
        if (status != XQ_OK) return status;
        if (passed) break;
    }
    WriteKey(st, publicKey, fullKey);
    return XQ_OK;
}

std::uint32_t RsaKeyGen(const RSAKeyGenParams *params, void *random, XQ_PROGRESS callback,
                        void *callbackArg, std::uint32_t modulusBits, std::uint8_t *publicKey,
                        std::uint32_t publicKeyLen, std::uint8_t *privateKey,
                        std::uint32_t privateKeyLen) noexcept {
    if (publicKeyLen != XQ_RSA_PUBLIC_KEY_SIZE) return XQ_ERR_PUBKEY_LEN;
    if (RsaFindPrivateLayout(privateKeyLen) == nullptr) return XQ_ERR_PRIVKEY_LEN;
    if (privateKeyLen == XQ_RSA_PRIVATE_KEY_1410)
        return RsaGenerateFull(params, random, callback, callbackArg, modulusBits, publicKey,
                               privateKey);

    Wiped<std::uint8_t[XQ_RSA_PRIVATE_KEY_1410]> full;
    const std::uint32_t status = RsaGenerateFull(params, random, callback, callbackArg,
                                                 modulusBits, publicKey, *full);
    if (status != XQ_OK) return status;
    return RsaCopyFromFull(privateKey, privateKeyLen, *full);
}

std::uint32_t RsaCopyFromFull(std::uint8_t *record, std::uint32_t length,
                              const std::uint8_t *full) noexcept {
    const RsaLayout *layout = RsaFindPrivateLayout(length);
    if (layout == nullptr) return XQ_ERR_PRIVKEY_LEN;
    constexpr RsaField RsaLayout::*kNumberFields[] = {
        &RsaLayout::modulus,   &RsaLayout::exponent,  &RsaLayout::prime1,     &RsaLayout::prime2,
        &RsaLayout::exponent1, &RsaLayout::exponent2, &RsaLayout::coefficient,
    };
    std::memcpy(record, full, kBitsLength);
    for (auto field : kNumberFields) {
        const RsaField to = layout->*field, from = kRsaFullLayout.*field;
        if (to.present()) std::memcpy(record + to.offset, full + from.offset, to.width);
    }
    const RsaField e = RsaPublicExponentField(*layout);
    if (e.present())
        std::memcpy(record + e.offset, full + RsaPublicExponentField(kRsaFullLayout).offset,
                    e.width);
    return XQ_OK;
}

}  // namespace xq
