// Password-protected key blobs as docs/formats.md lays them out, built and
// opened with OpenSSL's MD5 and DES: the key derivation, the CBC
// encipherment of the private fields and the CBC-MAC check value.  Used by
// the blob, ISO/IEC 9796, sign and seal targets.
#ifndef XQ32_FUZZ_COMMON_BLOB_MODEL_H
#define XQ32_FUZZ_COMMON_BLOB_MODEL_H

#include <xq32.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/fuzz.h"
#include "common/openssl_model.h"

namespace xqfuzz {

struct BlobFormat {
    std::uint32_t length, record;
    const char *magic;
    std::size_t saltLength, cipherOffset, cipherLength;
};
// docs/formats.md: salt at offset 30; the check value in the last 8 bytes.
inline constexpr BlobFormat kBlobFormats[] = {
    {552, 514, XQ_RSA_KEY_BLOB_MAGIC_552, 258, 288, 256},
    {1192, 1154, XQ_RSA_KEY_BLOB_MAGIC_1192, 258, 544, 640},
    {1448, 1410, XQ_RSA_KEY_BLOB_MAGIC_1448, 258, 544, 896},
    {680, 642, XQ_RSA_KEY_BLOB_MAGIC_680, 2, 32, 640},
    {682, 644, XQ_RSA_KEY_BLOB_MAGIC_682, 2, 32, 640},
};
inline constexpr std::size_t kBlobMagic = 30;

// Key and IV: MD5(password || salt), then MD5 of the digest, count rounds.
inline void Derive(const std::string &password, const Bytes &blob, const BlobFormat &f,
                   int count, std::uint8_t key[8], std::uint8_t iv[8]) {
    Bytes d(password.begin(), password.end());
    d.insert(d.end(), blob.begin() + kBlobMagic,
             blob.begin() + static_cast<std::ptrdiff_t>(kBlobMagic + f.saltLength));
    for (int i = 0; i < count; ++i) d = OsslDigest("MD5", d);
    std::memcpy(key, d.data(), 8);
    std::memcpy(iv, d.data() + 8, 8);
}

// Single DES in CBC over whole blocks.
inline Bytes DesCbc(bool encrypt, const std::uint8_t key[8], const std::uint8_t iv[8],
                    const Bytes &in) {
    const Bytes k(key, key + 8), v(iv, iv + 8);
    OsslDes des(XQ_CIPHER_DES, XQ_MODE_CBC, k, v, encrypt);
    return des.Run(in);
}

inline Bytes CheckValue(const std::string &password, const Bytes &blob, const BlobFormat &f) {
    std::uint8_t key[8], iv[8];
    Derive(password, blob, f, 4, key, iv);
    Bytes covered(blob.begin(), blob.end() - 8);
    covered.resize((covered.size() + 7) / 8 * 8, 0);
    const Bytes chain = DesCbc(true, key, iv, covered);
    return Bytes(chain.end() - 8, chain.end());
}

inline void Crypt(bool encrypt, const std::string &password, Bytes &blob, const BlobFormat &f) {
    std::uint8_t key[8], iv[8];
    Derive(password, blob, f, 3, key, iv);
    const auto first = blob.begin() + static_cast<std::ptrdiff_t>(f.cipherOffset);
    const Bytes region(first, first + static_cast<std::ptrdiff_t>(f.cipherLength));
    const Bytes out = DesCbc(encrypt, key, iv, region);
    std::copy(out.begin(), out.end(), first);
}

inline void SetCheckValue(const std::string &password, Bytes &blob, const BlobFormat &f) {
    const Bytes check = CheckValue(password, blob, f);
    std::copy(check.begin(), check.end(), blob.end() - 8);
}

inline Bytes BuildBlob(const Bytes &record, const BlobFormat &f, const std::string &password) {
    Bytes blob(f.magic, f.magic + kBlobMagic);
    blob.insert(blob.end(), record.begin(), record.end());
    blob.resize(f.length, 0);
    Crypt(true, password, blob, f);
    SetCheckValue(password, blob, f);
    return blob;
}

inline bool Opens(const std::string &password, const Bytes &blob, const BlobFormat &f) {
    const Bytes check = CheckValue(password, blob, f);
    return std::equal(check.begin(), check.end(), blob.end() - 8);
}

// Passwords: zero-terminated, so no zero byte inside.
inline std::string TakePassword(FuzzedDataProvider &in) {
    std::string p = in.ConsumeRandomLengthString(80);
    p.erase(std::remove(p.begin(), p.end(), '\0'), p.end());
    return p;
}

// The format of a blob length, or null.
inline const BlobFormat *FindBlobFormat(std::uint32_t length) {
    for (const BlobFormat &f : kBlobFormats)
        if (f.length == length) return &f;
    return nullptr;
}

// The plain record inside a blob (the private fields deciphered).
inline Bytes OpenedRecord(const std::string &password, const Bytes &blob, const BlobFormat &f) {
    Bytes plain = blob;
    Crypt(false, password, plain, f);
    return Bytes(plain.begin() + kBlobMagic,
                 plain.begin() + static_cast<std::ptrdiff_t>(kBlobMagic + f.record));
}

}  // namespace xqfuzz

#endif  // XQ32_FUZZ_COMMON_BLOB_MODEL_H
