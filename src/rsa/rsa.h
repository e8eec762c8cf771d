// RSA subsystem: the key-record layouts and the bare RSA operation over them
// (public exponent or private key, no padding), shared by the primitives,
// key generation, ISO 9796 signatures, key blobs and envelopes.
#ifndef XQ32_SRC_RSA_RSA_H
#define XQ32_SRC_RSA_RSA_H

#include <xq32.h>

#include <cstddef>
#include <cstdint>

#include "frame/table.h"

namespace xq {

constexpr std::uint32_t kRsaWide = 256;  // n, e, d
constexpr std::uint32_t kRsaHalf = 128;  // p, q, d mod (p-1), d mod (q-1), q^-1 mod p

// One number field of a key record: its offset and width in bytes.  A width
// of 0 marks a field the layout does not carry.
struct RsaField {
    std::uint16_t offset = 0;
    std::uint16_t width = 0;
    constexpr bool present() const { return width != 0; }
};

// The field `member` of the record type `Record` of include/xq32.h.
#define XQ_RSA_FIELD(Record, member)                                         \
    ::xq::RsaField {                                                        \
        static_cast<std::uint16_t>(offsetof(Record, member)),               \
            static_cast<std::uint16_t>(sizeof(Record::member))              \
    }

// A key-record layout, identified by its length.  `exponent` is the one
// exponent the operation uses: e in the public record, d in the private
// layouts.  The record's leading 16-bit `bits` field is never read.
struct RsaLayout {
    std::uint32_t length;
    RsaField modulus{};
    RsaField exponent{};
    RsaField prime1{};     // p, the prime the coefficient is taken modulo
    RsaField prime2{};     // q
    RsaField exponent1{};  // d mod (p-1)
    RsaField exponent2{};  // d mod (q-1)
    RsaField coefficient{};  // q^-1 mod p
};

// The public record and layout 514 share one shape.
inline constexpr RsaLayout kRsaLayout514 = {
    .length = sizeof(RSAPrivateKey514),
    .modulus = XQ_RSA_FIELD(RSAPrivateKey514, modulus),
    .exponent = XQ_RSA_FIELD(RSAPrivateKey514, privateExponent)};

// The five private layouts, searched by length.  Layouts 1154 and 1410
// carry e, which the operation does not read; 644 ends in 2 reserved bytes.
inline constexpr RsaLayout kRsaPrivateLayouts[] = {
    kRsaLayout514,
    {.length = sizeof(RSAPrivateKey642),
     .exponent = XQ_RSA_FIELD(RSAPrivateKey642, privateExponent),
     .prime1 = XQ_RSA_FIELD(RSAPrivateKey642, prime1),
     .prime2 = XQ_RSA_FIELD(RSAPrivateKey642, prime2),
     .coefficient = XQ_RSA_FIELD(RSAPrivateKey642, coefficient)},
    {.length = sizeof(RSAPrivateKey644),
     .prime1 = XQ_RSA_FIELD(RSAPrivateKey644, prime1),
     .prime2 = XQ_RSA_FIELD(RSAPrivateKey644, prime2),
     .exponent1 = XQ_RSA_FIELD(RSAPrivateKey644, exponent1),
     .exponent2 = XQ_RSA_FIELD(RSAPrivateKey644, exponent2),
     .coefficient = XQ_RSA_FIELD(RSAPrivateKey644, coefficient)},
    {.length = sizeof(RSAPrivateKey1154),
     .modulus = XQ_RSA_FIELD(RSAPrivateKey1154, modulus),
     .exponent = XQ_RSA_FIELD(RSAPrivateKey1154, privateExponent),
     .prime1 = XQ_RSA_FIELD(RSAPrivateKey1154, prime1),
     .prime2 = XQ_RSA_FIELD(RSAPrivateKey1154, prime2),
     .coefficient = XQ_RSA_FIELD(RSAPrivateKey1154, coefficient)},
    {.length = sizeof(RSAPrivateKey1410),
     .modulus = XQ_RSA_FIELD(RSAPrivateKey1410, modulus),
     .exponent = XQ_RSA_FIELD(RSAPrivateKey1410, privateExponent),
     .prime1 = XQ_RSA_FIELD(RSAPrivateKey1410, prime1),
     .prime2 = XQ_RSA_FIELD(RSAPrivateKey1410, prime2),
     .exponent1 = XQ_RSA_FIELD(RSAPrivateKey1410, exponent1),
     .exponent2 = XQ_RSA_FIELD(RSAPrivateKey1410, exponent2),
     .coefficient = XQ_RSA_FIELD(RSAPrivateKey1410, coefficient)},
};
static_assert(sizeof(RSAPublicKey) == XQ_RSA_PUBLIC_KEY_SIZE &&
              offsetof(RSAPublicKey, publicExponent) == kRsaLayout514.exponent.offset);
static_assert(kRsaPrivateLayouts[0].length == XQ_RSA_PRIVATE_KEY_514 &&
              kRsaPrivateLayouts[1].length == XQ_RSA_PRIVATE_KEY_642 &&
              kRsaPrivateLayouts[2].length == XQ_RSA_PRIVATE_KEY_644 &&
              kRsaPrivateLayouts[3].length == XQ_RSA_PRIVATE_KEY_1154 &&
              kRsaPrivateLayouts[4].length == XQ_RSA_PRIVATE_KEY_1410);
static_assert(KeysAreUnique(kRsaPrivateLayouts, &RsaLayout::length));
static_assert(kRsaPrivateLayouts[4].coefficient.offset == 1282 &&
              kRsaPrivateLayouts[2].coefficient.width == kRsaHalf);

// The layout of a private record of `length` bytes, or null.
const RsaLayout *RsaFindPrivateLayout(std::uint32_t length) noexcept;

// The full record: layout 1410, every field of the key.
inline constexpr const RsaLayout &kRsaFullLayout = kRsaPrivateLayouts[4];

// The field of e in a layout that carries it: the field between n and d
// (layouts 1154 and 1410), absent elsewhere.  In the public record e is the
// layout's `exponent`.
constexpr RsaField RsaPublicExponentField(const RsaLayout &layout) {
    const std::uint32_t end = layout.modulus.offset + layout.modulus.width;
    if (layout.modulus.present() && layout.exponent.offset == end + kRsaWide)
        return {static_cast<std::uint16_t>(end), static_cast<std::uint16_t>(kRsaWide)};
    return {};
}
static_assert(RsaPublicExponentField(kRsaFullLayout).offset == 258 &&
              !RsaPublicExponentField(kRsaLayout514).present());

// Writes into `record` the fields of the private layout of `length` bytes,
// taken from a full 1410-byte record: `bits`, then every number field the
// layout has (n, e, d, p, q, exponent1, exponent2, coefficient).  Bytes that
// belong to no field (the two reserved bytes of layout 644) are left alone.
// Returns 0, or XQ_ERR_PRIVKEY_LEN for an unknown length (nothing written).
std::uint32_t RsaCopyFromFull(std::uint8_t *record, std::uint32_t length,
                              const std::uint8_t *full) noexcept;

// The bare RSA operation y = x^e mod n on a 514-byte record (the public
// record, or private layout 514 with d in place of e).
// out: 256 bytes, y right-aligned; *outLen: the length of y without leading
// zero bytes (1 for y = 0).  in, inLen: x, big-endian, 1..256 bytes.
// Returns 0, or XQ_ERR_RSA_DATA (inLen 0 or above 256, x >= n, e >= n); on
// failure neither out nor *outLen is written.  Wipes every working number.
// CT: not constant-time; it is the public operation (RsaPrivateOp runs
// layout 514 with d constant-time).
std::uint32_t RsaPublicOp(std::uint8_t *out, std::uint32_t *outLen, const std::uint8_t *in,
                          std::uint32_t inLen, const std::uint8_t *key) noexcept;

// The public operation on a record of keyLen bytes (XQ_RSAEncrypt and
// XQ_RSAVerify): XQ_ERR_RSA_DATA for inLen 0 or above 256 first, then
// XQ_ERR_PUBKEY_LEN unless keyLen is 514, then as RsaPublicOp.
std::uint32_t RsaPublicKeyOp(std::uint8_t *out, std::uint32_t *outLen, const std::uint8_t *in,
                             std::uint32_t inLen, const std::uint8_t *key,
                             std::uint32_t keyLen) noexcept;

// The private operation on any private layout, chosen by keyLen: layout 514
// with the result of RsaPublicOp; 642 and 1154 by the Chinese remainder method deriving the
// prime exponents from d; 644 and 1410 with the stored prime exponents.
// Returns as RsaPublicOp, and also XQ_ERR_PRIVKEY_LEN for an unknown keyLen
// and XQ_ERR_RSA_DATA for a record whose prime1 or prime2 is 0, or 1 in the
// layouts that derive the prime exponents from d (642, 1154).
// CT: constant-time in d, p, q, the prime exponents and the coefficient;
// public are the input, n, the width classes of n and of the primes, the
// outcomes of the range checks, and the result and its length (details in
// primitives.cpp and at BnCrtExp).
std::uint32_t RsaPrivateOp(std::uint8_t *out, std::uint32_t *outLen, const std::uint8_t *in,
                           std::uint32_t inLen, const std::uint8_t *key,
                           std::uint32_t keyLen) noexcept;

// The private operation with the key given as a plain record (password
// null: RsaPrivateOp) or as a password-protected key blob.  (private_key.cpp)
std::uint32_t RsaPrivateOpOrBlob(std::uint8_t *out, std::uint32_t *outLen,
                                 const std::uint8_t *in, std::uint32_t inLen,
                                 const std::uint8_t *key, std::uint32_t keyLen,
                                 const char *password) noexcept;

// ---- ISO/IEC 9796 (1991) signatures with message recovery (iso9796.cpp)

// Signs a message of whole bytes (padding indicator 1) with an odd exponent.
// keyLen picks where n and the exponent lie: a plain record (514, 1154,
// 1410), or a key blob (552, 1192, 1448) when password is not null; layouts
// without n (642, 644, 680, 682) give XQ_ERR_UNSUPPORTED, any other length
// XQ_ERR_PRIVKEY_LEN.  Statuses in order: XQ_ERR_DATA_LEN (message empty,
// longer than n, or 16 z > ks + 3), XQ_ERR_UNSUPPORTED (even exponent;
// for blob 552 the deciphered d is tested once the password has passed),
// then those of the private operation.  On success out holds the smaller
// of J and n - J as 256 bytes and *outLen its significant length; on
// failure neither is written.  Wipes the formatted block.
// CT: the formatted block is derived from the message, which the signature
// discloses anyway; secrets are used only inside the private operation.
std::uint32_t RsaSign9796(std::uint8_t *out, std::uint32_t *outLen, const std::uint8_t *message,
                          std::uint32_t messageLen, const std::uint8_t *key, std::uint32_t keyLen,
                          const char *password) noexcept;

// Verifies a signature with the 514-byte public record and recovers the
// message: out receives it right-aligned in 256 bytes, *outLen its length
// without leading zero bytes, and *messageLen (when not null) the recovered
// length z, leading zeros included.  Statuses: key-length lookup as for
// signing (XQ_ERR_UNSUPPORTED, XQ_ERR_PRIVKEY_LEN), then the public
// primitive's (XQ_ERR_RSA_DATA, XQ_ERR_PUBKEY_LEN), XQ_ERR_VERIFY for a
// broken structure, XQ_ERR_DATA_LEN for a recovered message too long for
// the key.  *outLen holds the public result's length after a structural
// failure before recovery; out and *outLen hold the recovered bytes after a
// bad padding indicator or length; both are cleared after a failed
// redundancy comparison.  Wipes its working blocks.
std::uint32_t RsaVerify9796(std::uint8_t *out, std::uint32_t *outLen,
                            const std::uint8_t *signature, std::uint32_t signatureLen,
                            const std::uint8_t *key, std::uint32_t keyLen,
                            std::uint32_t *messageLen) noexcept;

// ---- key generation

// The core of key generation: checks the parameters (modulusBits 512..2048,
// else XQ_ERR_RSA_MODULUS_LEN; exponentKind 1 or 2, else
// XQ_ERR_RSA_EXP_KIND; for method 2 exponentBits 2..modulusBits - 1, else
// XQ_ERR_RSA_EXP_LEN), chooses e (method 1: 65537; 2: random of
// exponentBits bits, odd or prime by kind; 3: the zero-terminated decimal
// text at the start of publicKey's 256-byte publicExponent field, which
// must end inside the field, be at least 3 and shorter than modulusBits
// bits, odd and, below 17 bits, pass trial division (kind 1) or be prime
// (kind 2), else XQ_ERR_RSA_EXP_VALUE; another method:
// XQ_ERR_RSA_EXP_METHOD), then draws strong primes p and q with
// gcd(e, p - 1) = gcd(e, q - 1) = 1 until n = p q has exactly modulusBits
// bits (|p - q| >= 2^201 when both have modulusBits / 2 bits), sets
// d = e^-1 mod lcm(p - 1, q - 1), orders p < q and checks the key with a
// random message through the Chinese-remainder private operation.
// On success writes bits, n and e to publicKey (514 bytes) and every field
// of layout 1410 to fullKey (1410 bytes), and returns 0.  On failure
// (also XQ_ERR_NOT_SEEDED at the first draw a seed-owing context refuses)
// nothing is written.  Every working number is wiped.
// CT: not constant-time (prime search); see keygen.cpp.
std::uint32_t RsaGenerateFull(const RSAKeyGenParams *params, void *random, XQ_PROGRESS callback,
                              void *callbackArg, std::uint32_t modulusBits,
                              std::uint8_t *publicKey, std::uint8_t *fullKey) noexcept;

// XQ_RSAKeyGen: publicKeyLen must be 514 (else XQ_ERR_PUBKEY_LEN) and
// privateKeyLen one of the five layouts (else XQ_ERR_PRIVKEY_LEN); then
// RsaGenerateFull, straight into a 1410-byte privateKey, or into a wiped
// local full record whose fields the layout carries are copied out (the two
// reserved bytes of layout 644 are not written).
std::uint32_t RsaKeyGen(const RSAKeyGenParams *params, void *random, XQ_PROGRESS callback,
                        void *callbackArg, std::uint32_t modulusBits, std::uint8_t *publicKey,
                        std::uint32_t publicKeyLen, std::uint8_t *privateKey,
                        std::uint32_t privateKeyLen) noexcept;

}  // namespace xq

#endif  // XQ32_SRC_RSA_RSA_H
