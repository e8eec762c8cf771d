// Password-protected key blobs: a private-key record between a 30-byte magic
// and an 8-byte check value, its private fields enciphered with single DES in
// CBC mode under a key derived from the password with MD5 (the iteration of
// PBKDF1, RFC 2898 section 5.1), the whole blob in front of the check value
// authenticated by a DES CBC-MAC (ISO/IEC 9797-1 algorithm 1, zero padding)
// under a second key derived the same way.
#ifndef XQ32_SRC_RSA_BLOB_H
#define XQ32_SRC_RSA_BLOB_H

#include <xq32.h>

#include <cstdint>

#include "rsa.h"

namespace xq {

constexpr std::uint32_t kBlobMagicLength = XQ_RSA_KEY_BLOB_MAGIC_LEN;  // the record starts here
constexpr std::uint32_t kBlobCheckLength = 8;
constexpr std::uint32_t kBlobMaxLength = XQ_RSA_KEY_BLOB_1448;
constexpr std::uint32_t kRsaFullLength = XQ_RSA_PRIVATE_KEY_1410;

// Derivation counts: the enciphering key and the check-value key differ for
// the same password and salt.
constexpr std::uint32_t kBlobCipherCount = 3;
constexpr std::uint32_t kBlobCheckCount = 4;

// One blob format.  Every offset is a blob offset.  The salt (the record's
// plain `bits`, then n where the record has n) starts at kBlobMagicLength;
// the enciphered region is the record's private fields; the check value
// covers every byte in front of it.
struct BlobFormat {
    std::uint32_t length;
    const RsaLayout *layout;  // the record, at kBlobMagicLength
    const char *magic;        // the 32-byte constant of xq32.h
    std::uint32_t saltLength;
    std::uint32_t cipherOffset;
    std::uint32_t cipherLength;
    std::uint32_t checkOffset;  // also the covered length
};

// The format of a blob of `length` bytes, or null.
const BlobFormat *BlobFindFormat(std::uint32_t length) noexcept;

// The DES key and IV that BlobDeriveKey gives.
struct BlobKey {
    std::uint8_t key[8];
    std::uint8_t iv[8];
};

// `count` rounds of MD5 (count >= 1): the first over the zero-terminated
// password's bytes followed by the salt, each further one over the previous
// 16-byte digest; key = digest bytes 0..7, IV = bytes 8..15.  The password
// is hashed as a stream, so it may have any length.  Wipes the MD5 state and
// the digest.  CT: the work depends on the password's length only.
void BlobDeriveKey(const char *password, const std::uint8_t *salt, std::uint32_t saltLength,
                   std::uint32_t count, BlobKey *out) noexcept;

// DES-CBC in place over `length` bytes (a multiple of 8) under the count-3
// key and IV of the password and salt.  Wipes the key and the DES engine.
// CT: not constant-time; the DES engine indexes its tables with key- and
// data-dependent values, as every table-driven DES does.
void BlobEncipher(std::uint8_t *region, std::uint32_t length, const char *password,
                  const std::uint8_t *salt, std::uint32_t saltLength) noexcept;
void BlobDecipher(std::uint8_t *region, std::uint32_t length, const char *password,
                  const std::uint8_t *salt, std::uint32_t saltLength) noexcept;

// The DES CBC-MAC of blob[0 .. coveredLength) under the count-4 key and IV;
// a partial last block is completed with zeros.  Wipes the key and the
// engine.  CT: as BlobEncipher.
void BlobCheckValue(const std::uint8_t *blob, std::uint32_t coveredLength, const char *password,
                    const std::uint8_t *salt, std::uint32_t saltLength,
                    std::uint8_t out[kBlobCheckLength]) noexcept;

// Builds the blob of `blobLength` bytes from a full 1410-byte record: the
// magic, the layout's fields, the private fields enciphered, the check
// value.  Bytes that no field covers (offsets 672 and 673 of blob 682) are
// left as the caller's buffer held them.  Wipes `full` (all 1410 bytes) on
// every path.  Returns 0, or XQ_ERR_PRIVKEY_LEN for an unknown length, with
// nothing written.  Draws no random bytes.
std::uint32_t BlobFromFullKey(std::uint8_t *full, std::uint8_t *blob, std::uint32_t blobLength,
                              const char *password) noexcept;

// XQ_RSAKeyGen_E: publicKeyLen must be 514 (else XQ_ERR_PUBKEY_LEN) and
// blobLength one of the five blob lengths (else XQ_ERR_PRIVKEY_LEN); then
// RsaGenerateFull into a wiped local full record, and BlobFromFullKey into
// the caller's blob.  A status of the core passes out with neither record
// written.
std::uint32_t RsaKeyGenBlob(const RSAKeyGenParams *params, void *random, XQ_PROGRESS callback,
                            void *callbackArg, std::uint32_t modulusBits, std::uint8_t *publicKey,
                            std::uint32_t publicKeyLen, std::uint8_t *blob,
                            std::uint32_t blobLength, const char *password) noexcept;

// Copies the blob of `blobLength` bytes into `local` (room for
// kBlobMaxLength bytes), checks its check value under the password and
// deciphers the copy's private fields: the plain record then starts at
// local + kBlobMagicLength, and *format names its layout.  Returns 0,
// XQ_ERR_PRIVKEY_LEN for an unknown length (nothing copied) or
// XQ_ERR_BAD_PASSWORD (the copy still enciphered).  The caller wipes
// `local`.  CT: as BlobPrivateOp.
std::uint32_t BlobOpen(const std::uint8_t *blob, std::uint32_t blobLength, const char *password,
                       std::uint8_t *local, const BlobFormat **format) noexcept;

// The private operation of RsaPrivateOp with the key taken from a blob.
// Returns XQ_ERR_RSA_DATA for inLen 0 or above 256, XQ_ERR_PRIVKEY_LEN for
// an unknown blob length, XQ_ERR_BAD_PASSWORD when the check value differs,
// otherwise RsaPrivateOp's status.  Never writes the caller's blob; works on
// a local copy, wiped on every path.  CT: the check-value comparison is
// constant-time; the rest as BlobEncipher and RsaPrivateOp.
std::uint32_t BlobPrivateOp(std::uint8_t *out, std::uint32_t *outLen, const std::uint8_t *in,
                            std::uint32_t inLen, const std::uint8_t *blob,
                            std::uint32_t blobLength, const char *password) noexcept;

// Re-protects a blob in place under `newPassword`.  Returns 0,
// XQ_ERR_PRIVKEY_LEN for an unknown length or XQ_ERR_BAD_PASSWORD when the
// check value under `oldPassword` differs; on failure the blob is not
// written.  The salt is public, so the same password gives the same blob.
std::uint32_t BlobChangePassword(std::uint8_t *blob, std::uint32_t blobLength,
                                 const char *oldPassword, const char *newPassword) noexcept;

}  // namespace xq

#endif  // XQ32_SRC_RSA_BLOB_H
