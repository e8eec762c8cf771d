// ISO/IEC 9796 (1991) signatures with message recovery as xq32.h documents
// XQ_RSASign9796 and XQ_RSAVerify9796, written out from the standard's
// steps (extension, redundancy with the shadow nibble permutation, padding
// indicator, truncation and forcing, the final nibble 6, the smaller of J
// and n - J) on OpenSSL's BIGNUM and the RSA model of rsa_model.h.
//
// Byte positions are counted as the standard counts them: from the right
// end of a 256-byte block, starting at 1.
#ifndef XQ32_FUZZ_COMMON_ISO9796_MODEL_H
#define XQ32_FUZZ_COMMON_ISO9796_MODEL_H

#include <openssl/bn.h>
#include <xq32.h>

#include <algorithm>
#include <cstdint>

#include "common/fuzz.h"
#include "common/rsa_model.h"

namespace xqfuzz {

// The nibble permutation of ISO/IEC 9796, section 5 (Pi(0) = E, ...,
// Pi(F) = 1).
inline constexpr std::uint8_t kIsoPi[16] = {0xE, 0x3, 0x5, 0x8, 0x9, 0x4, 0x2, 0xF,
                                            0x0, 0xD, 0xB, 0x6, 0x7, 0xA, 0xC, 0x1};

inline std::uint8_t IsoShadow(std::uint8_t x) {
    return static_cast<std::uint8_t>(kIsoPi[x >> 4] << 4 | kIsoPi[x & 15]);
}
inline std::uint8_t IsoPiInverse(std::uint8_t v) {
    for (std::uint8_t x = 0; x < 16; ++x)
        if (kIsoPi[x] == v) return x;
    Fail(__FILE__, __LINE__, "not a nibble");
}

// Position p (1 = last byte) of a 256-byte block.
inline std::uint8_t &IsoAt(Bytes &block, std::size_t p) { return block[256 - p]; }

inline std::size_t BitLength(const Bytes &field) {
    const Bn v = BnOf(field.data(), field.size());
    return static_cast<std::size_t>(BN_num_bits(v.get()));
}

// t = ceil((ks - 1) / 16).
inline std::size_t IsoT(std::size_t ks) { return (ks - 1 + 15) / 16; }

// The message in the last z positions of A extended to t bytes, then
// interleaved with its shadows into 2t bytes, indicator r at position 2z.
inline Bytes IsoRedundancy(Bytes a, std::size_t z, std::size_t t, std::uint8_t r) {
    Bytes b(256, 0);
    for (std::size_t j = z + 1; j <= t; ++j) IsoAt(a, j) = IsoAt(a, j - z);
    for (std::size_t i = 1; i <= t; ++i) {
        IsoAt(b, 2 * i - 1) = IsoAt(a, i);
        IsoAt(b, 2 * i) = IsoShadow(IsoAt(a, i));
    }
    IsoAt(b, 2 * z) ^= r;
    return b;
}

// Where n and the exponent field lie in a key or blob of `length` bytes.
struct IsoKeyFields {
    std::uint32_t status;  // 0, XQ_ERR_UNSUPPORTED or XQ_ERR_PRIVKEY_LEN
    std::size_t n = 0, exponent = 0;
    bool enciphered = false;  // blob 552: the field holds d enciphered
};
inline IsoKeyFields IsoFields(std::uint32_t length) {
    switch (length) {
    case 514: case 1154: case 1410: return {XQ_OK, 2, 258, false};
    case 552: return {XQ_OK, 32, 288, true};
    case 1192: case 1448: return {XQ_OK, 32, 288, false};
    case 642: case 644: case 680: case 682: return {XQ_ERR_UNSUPPORTED};
    default: return {XQ_ERR_PRIVKEY_LEN};
    }
}

// n - x as a 256-byte field (x below n).
inline Bytes IsoComplement(const Bytes &n, const Bytes &x) {
    Bn a = BnOf(n.data(), n.size());
    const Bn b = BnOf(x.data(), x.size());
    XQ_FUZZ_CHECK(BN_sub(a.get(), a.get(), b.get()) == 1);
    Bytes out(256, 0);
    XQ_FUZZ_CHECK(!BN_is_negative(a.get()));
    BN_bn2binpad(a.get(), out.data(), 256);
    return out;
}

// The block to be signed for a message under a modulus (256-byte field), or
// XQ_ERR_DATA_LEN.
inline std::uint32_t IsoSignBlock(const Bytes &message, const Bytes &n, Bytes *block) {
    const std::size_t z = message.size();
    if (z == 0 || z > SignificantLength(n)) return XQ_ERR_DATA_LEN;
    const std::size_t ks = BitLength(n) - 1;
    if (16 * z > ks + 3) return XQ_ERR_DATA_LEN;
    const std::size_t t = IsoT(ks);
    Bytes a(256, 0);
    std::copy(message.begin(), message.end(), a.end() - static_cast<std::ptrdiff_t>(z));
    Bytes b = IsoRedundancy(a, z, t, 1);
    // Truncation to ks bits and forcing of bit ks - 1.
    const std::size_t c = (ks + 7) / 8;
    std::size_t top = 2 * t;
    if (2 * t < c) {
        top = 2 * t + 1;
    } else if (2 * t > c) {
        IsoAt(b, 2 * t) = 0;
        top = 2 * t - 1;
    }
    const unsigned bit = static_cast<unsigned>((ks - 1) % 8);
    IsoAt(b, top) = static_cast<std::uint8_t>((IsoAt(b, top) & ((1u << bit) - 1)) | (1u << bit));
    IsoAt(b, 1) = static_cast<std::uint8_t>(IsoAt(b, 1) << 4 | 6);
    XQ_FUZZ_EQ(BitLength(b), ks);
    *block = b;
    return XQ_OK;
}

// Signing with a plain record: the export's status and, on success, the
// 256-byte signature and its length.  (Blobs: the caller opens the blob
// and passes the record, after the checks that come first.)
struct IsoSignResult {
    std::uint32_t status = XQ_OK;
    Bytes out;
    std::uint32_t outLen = 0;
};

// The checks before the private operation, for a key or blob of any length.
inline std::uint32_t IsoSignChecks(const Bytes &message, const Bytes &key, Bytes *block,
                                   IsoKeyFields *fields) {
    *fields = IsoFields(static_cast<std::uint32_t>(key.size()));
    if (fields->status != XQ_OK) return fields->status;
    const Bytes n(key.begin() + static_cast<std::ptrdiff_t>(fields->n),
                  key.begin() + static_cast<std::ptrdiff_t>(fields->n + 256));
    if (const std::uint32_t s = IsoSignBlock(message, n, block); s != XQ_OK) return s;
    if (!fields->enciphered && (key[fields->exponent + 255] & 1) == 0) return XQ_ERR_UNSUPPORTED;
    return XQ_OK;
}

// The private operation of `record` on the block, then the smaller of J
// and n - J.  `valid` is false when J is not below n (a hostile record),
// where the result is not modelled.
inline IsoSignResult IsoSignFinish(const Bytes &block, const Bytes &n, const Bytes &record,
                                   bool *valid) {
    const RsaResult j = RsaModel(false, block, record);
    *valid = true;
    if (j.status != XQ_OK) return {j.status, {}, 0};
    if (!(j.out < n)) {  // 256-byte big-endian fields compare as numbers
        *valid = false;
        return {XQ_OK, {}, 0};
    }
    const Bytes other = IsoComplement(n, j.out);
    if (other < j.out) return {XQ_OK, other, SignificantLength(other)};
    return {XQ_OK, j.out, j.outLen};
}

// Verification with any key bytes: status, and what out and *outLen hold
// afterwards (given their contents before), and the recovered message
// length z on success.
struct IsoVerifyResult {
    std::uint32_t status = XQ_OK;
    Bytes out;
    std::uint32_t outLen = 0;
    std::size_t z = 0;
};

inline IsoVerifyResult IsoVerifyModel(const Bytes &signature, const Bytes &key,
                                      const Bytes &outBefore, std::uint32_t outLenBefore) {
    IsoVerifyResult r{XQ_OK, outBefore, outLenBefore, 0};
    const IsoKeyFields fields = IsoFields(static_cast<std::uint32_t>(key.size()));
    if (fields.status != XQ_OK) {
        r.status = fields.status;
        return r;
    }
    const std::size_t skip = signature.size() - SignificantLength(signature);
    const Bytes shortened(signature.begin() + static_cast<std::ptrdiff_t>(skip), signature.end());
    const RsaResult pub = RsaModel(true, shortened, key);
    if (pub.status != XQ_OK) {
        r.status = pub.status;
        return r;
    }
    const Bytes n(key.begin() + 2, key.begin() + 258);
    Bytes x = pub.out;
    r.outLen = pub.outLen;
    if ((IsoAt(x, 1) & 15) != 6) {
        x = IsoComplement(n, x);
        r.outLen = SignificantLength(x);
        if ((IsoAt(x, 1) & 15) != 6) {
            r.status = XQ_ERR_VERIFY;
            return r;
        }
    }
    const std::size_t ks = BitLength(n) - 1;
    const std::size_t t = IsoT(ks);
    if (BitLength(x) != ks) {
        r.status = XQ_ERR_VERIFY;
        return r;
    }
    IsoAt(x, 1) = static_cast<std::uint8_t>(IsoPiInverse(IsoAt(x, 2) >> 4) << 4 | IsoAt(x, 1) >> 4);
    Bytes y(256, 0);
    std::size_t z = 0;
    std::uint8_t ind = 0;
    for (std::size_t i = 1; i <= t; ++i) {
        IsoAt(y, i) = IsoAt(x, 2 * i - 1);
        ind = static_cast<std::uint8_t>(IsoAt(x, 2 * i) ^ IsoShadow(IsoAt(x, 2 * i - 1)));
        if (ind != 0) {
            z = i;
            break;
        }
    }
    if (z == 0) {
        r.status = XQ_ERR_VERIFY;
        return r;
    }
    r.out = y;
    r.outLen = SignificantLength(y);
    ind &= 15;
    if (ind == 0 || ind > 8) {
        r.status = XQ_ERR_VERIFY;
        return r;
    }
    if (16 * z > ks + 3) {
        r.status = XQ_ERR_DATA_LEN;
        return r;
    }
    const Bytes rebuilt = IsoRedundancy(y, z, t, ind);
    if (!std::equal(x.end() - static_cast<std::ptrdiff_t>(t), x.end(),
                    rebuilt.end() - static_cast<std::ptrdiff_t>(t))) {
        r.status = XQ_ERR_VERIFY;
        r.out.assign(256, 0);
        r.outLen = 0;
        return r;
    }
    r.z = z;
    return r;
}

}  // namespace xqfuzz

#endif  // XQ32_FUZZ_COMMON_ISO9796_MODEL_H
