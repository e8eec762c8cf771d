// Key blobs: the five formats, derived from the record layouts they hold;
// building a blob from a full key; the private operation on a blob; and
// re-protection under a new password.
#include <array>
#include <cstring>

#include "blob.h"
#include "frame/frame.h"

namespace xq {
namespace {

// An unknown length reads past the table, which no constant evaluation
// allows: the build fails.
consteval const RsaLayout &Layout(std::uint32_t length) {
    std::size_t i = 0;
    while (kRsaPrivateLayouts[i].length != length) ++i;
    return kRsaPrivateLayouts[i];
}

// The number fields of a layout, by name.  RsaLayout leaves out e, which the
// private operation never reads; where a layout carries it (1154, 1410) it
// fills the 256 bytes between n and d.
constexpr RsaField RsaLayout::*kPrivateFields[] = {
    &RsaLayout::exponent,  &RsaLayout::prime1,    &RsaLayout::prime2,
    &RsaLayout::exponent1, &RsaLayout::exponent2, &RsaLayout::coefficient,
};
constexpr std::uint32_t kBitsLength = 2;

// A blob holds its record after the magic and in front of the check value.
// The salt is the record's plain start (`bits`, then n where there is one);
// the enciphered region runs from the first private field to the end of the
// last, which is a whole number of DES blocks.
consteval BlobFormat MakeFormat(const RsaLayout &layout, const char *magic) {
    std::uint32_t first = layout.length, end = 0;
    for (auto field : kPrivateFields) {
        const RsaField f = layout.*field;
        if (!f.present()) continue;
        first = f.offset < first ? f.offset : first;
        end = f.offset + f.width > end ? f.offset + f.width : end;
    }
    const std::uint32_t length = kBlobMagicLength + layout.length + kBlobCheckLength;
    return {.length = length,
            .layout = &layout,
            .magic = magic,
            .saltLength = kBitsLength + layout.modulus.width,
            .cipherOffset = kBlobMagicLength + first,
            .cipherLength = end - first,
            .checkOffset = length - kBlobCheckLength};
}

// In the order of their magic digits 1 to 5.
constexpr BlobFormat kBlobFormats[] = {
    MakeFormat(Layout(514), XQ_RSA_KEY_BLOB_MAGIC_552),
    MakeFormat(Layout(1154), XQ_RSA_KEY_BLOB_MAGIC_1192),
    MakeFormat(Layout(1410), XQ_RSA_KEY_BLOB_MAGIC_1448),
    MakeFormat(Layout(642), XQ_RSA_KEY_BLOB_MAGIC_680),
    MakeFormat(Layout(644), XQ_RSA_KEY_BLOB_MAGIC_682),
};

// The stored format: length, salt, enciphered region, check-value offset.
consteval bool Pinned(const BlobFormat &f, std::uint32_t length, std::uint32_t salt,
                      std::uint32_t cipherOffset, std::uint32_t cipherLength,
                      std::uint32_t check) {
    return f.length == length && f.saltLength == salt && f.cipherOffset == cipherOffset &&
           f.cipherLength == cipherLength && f.checkOffset == check && cipherLength % 8 == 0;
}
static_assert(Pinned(kBlobFormats[0], 552, 258, 288, 256, 544));
static_assert(Pinned(kBlobFormats[1], 1192, 258, 544, 640, 1184));
static_assert(Pinned(kBlobFormats[2], 1448, 258, 544, 896, 1440));
static_assert(Pinned(kBlobFormats[3], 680, 2, 32, 640, 672));
static_assert(Pinned(kBlobFormats[4], 682, 2, 32, 640, 674));
static_assert(RsaPublicExponentField(Layout(1154)).offset == 258 &&
              RsaPublicExponentField(Layout(1410)).offset == 258 &&
              !RsaPublicExponentField(Layout(514)).present());
static_assert(sizeof(XQ_RSA_KEY_BLOB_MAGIC_552) == 32 && sizeof(XQ_RSA_KEY_BLOB_MAGIC_682) == 32);

// The blob's check value under `password`, compared with the stored one.
// CT: the comparison reads all 8 bytes whatever they hold.
bool CheckValueMatches(const BlobFormat &format, const std::uint8_t *blob, const char *password) {
    std::uint8_t check[kBlobCheckLength];
    BlobCheckValue(blob, format.checkOffset, password, blob + kBlobMagicLength,
                   format.saltLength, check);
    std::uint8_t difference = 0;
    for (std::uint32_t i = 0; i < kBlobCheckLength; ++i)
        difference |= static_cast<std::uint8_t>(check[i] ^ blob[format.checkOffset + i]);
    Wipe(check, sizeof check);
    return difference == 0;
}

void Encipher(const BlobFormat &format, std::uint8_t *blob, const char *password) {
    BlobEncipher(blob + format.cipherOffset, format.cipherLength, password,
                 blob + kBlobMagicLength, format.saltLength);
}

void Decipher(const BlobFormat &format, std::uint8_t *blob, const char *password) {
    BlobDecipher(blob + format.cipherOffset, format.cipherLength, password,
                 blob + kBlobMagicLength, format.saltLength);
}

void StoreCheckValue(const BlobFormat &format, std::uint8_t *blob, const char *password) {
    BlobCheckValue(blob, format.checkOffset, password, blob + kBlobMagicLength,
                   format.saltLength, blob + format.checkOffset);
}

}  // namespace

const BlobFormat *BlobFindFormat(std::uint32_t length) noexcept {
    for (const BlobFormat &format : kBlobFormats)
        if (format.length == length) return &format;
    return nullptr;
}

std::uint32_t BlobFromFullKey(std::uint8_t *full, std::uint8_t *blob, std::uint32_t blobLength,
                              const char *password) noexcept {
    const BlobFormat *format = BlobFindFormat(blobLength);
    if (format == nullptr) {
        Wipe(full, kRsaFullLength);
        return XQ_ERR_PRIVKEY_LEN;
    }
    // The 32-byte constant's last two bytes are the place of `bits`, which
    // the record copy writes.
    std::memcpy(blob, format->magic, kBlobMagicLength);
    RsaCopyFromFull(blob + kBlobMagicLength, format->layout->length, full);
    Wipe(full, kRsaFullLength);
    Encipher(*format, blob, password);
    StoreCheckValue(*format, blob, password);
    return XQ_OK;
}

std::uint32_t BlobOpen(const std::uint8_t *blob, std::uint32_t blobLength, const char *password,
                       std::uint8_t *local, const BlobFormat **format) noexcept {
    const BlobFormat *found = BlobFindFormat(blobLength);
    if (found == nullptr) return XQ_ERR_PRIVKEY_LEN;
    std::memcpy(local, blob, blobLength);
    if (!CheckValueMatches(*found, local, password)) return XQ_ERR_BAD_PASSWORD;
    Decipher(*found, local, password);
    *format = found;
    return XQ_OK;
}

std::uint32_t BlobPrivateOp(std::uint8_t *out, std::uint32_t *outLen, const std::uint8_t *in,
                            std::uint32_t inLen, const std::uint8_t *blob,
                            std::uint32_t blobLength, const char *password) noexcept {
    if (inLen == 0 || inLen > kRsaWide) return XQ_ERR_RSA_DATA;
    Wiped<std::array<std::uint8_t, kBlobMaxLength>> copy;
    const BlobFormat *format = nullptr;
    if (const std::uint32_t status = BlobOpen(blob, blobLength, password, copy->data(), &format);
        status != XQ_OK)
        return status;
    return RsaPrivateOp(out, outLen, in, inLen, copy->data() + kBlobMagicLength,
                        format->layout->length);
}

std::uint32_t BlobChangePassword(std::uint8_t *blob, std::uint32_t blobLength,
                                 const char *oldPassword, const char *newPassword) noexcept {
    const BlobFormat *format = BlobFindFormat(blobLength);
    if (format == nullptr) return XQ_ERR_PRIVKEY_LEN;
    if (!CheckValueMatches(*format, blob, oldPassword)) return XQ_ERR_BAD_PASSWORD;
    Decipher(*format, blob, oldPassword);
    Encipher(*format, blob, newPassword);
    StoreCheckValue(*format, blob, newPassword);
    return XQ_OK;
}

std::uint32_t RsaKeyGenBlob(const RSAKeyGenParams *params, void *random, XQ_PROGRESS callback,
                            void *callbackArg, std::uint32_t modulusBits, std::uint8_t *publicKey,
                            std::uint32_t publicKeyLen, std::uint8_t *blob,
                            std::uint32_t blobLength, const char *password) noexcept {
    if (publicKeyLen != XQ_RSA_PUBLIC_KEY_SIZE) return XQ_ERR_PUBKEY_LEN;
    if (BlobFindFormat(blobLength) == nullptr) return XQ_ERR_PRIVKEY_LEN;
    Wiped<std::array<std::uint8_t, kRsaFullLength>> full;
    const std::uint32_t status = RsaGenerateFull(params, random, callback, callbackArg,
                                                 modulusBits, publicKey, full->data());
    if (status != XQ_OK) return status;
    return BlobFromFullKey(full->data(), blob, blobLength, password);
}

}  // namespace xq
