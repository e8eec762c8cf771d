// The cipher interface's documented behaviour over one initialised
// context, on OpenSSL's DES modes: what Init answers, which bytes Update
// hands to the mode and holds back, and what Final does with the held
// bytes and the padding.  Used by the cipher and seal targets.
#ifndef XQ32_FUZZ_COMMON_CIPHER_MODEL_H
#define XQ32_FUZZ_COMMON_CIPHER_MODEL_H

#include <xq32.h>

#include <cstdint>
#include <memory>

#include "common/fuzz.h"
#include "common/openssl_model.h"

namespace xqfuzz {

// What Init must answer: 131, then 141, then 133.
inline std::uint32_t ExpectedCipherInit(std::uint32_t algorithm, std::uint32_t mode,
                                        std::size_t keyLen, std::uint32_t padding) {
    if ((algorithm != XQ_CIPHER_DES && algorithm != XQ_CIPHER_3DES) || mode < 1 || mode > 6)
        return XQ_ERR_CIPHER_ALG;
    if (algorithm == XQ_CIPHER_DES ? keyLen != 8 : keyLen != 16 && keyLen != 24)
        return XQ_ERR_KEY_LEN;
    if (padding != XQ_PAD && padding != XQ_NO_PAD) return XQ_ERR_PAD_SELECTOR;
    return XQ_OK;
}

// The documented behaviour of one initialised context: the bytes it holds
// and the mode it feeds.
struct CipherModel {
    std::unique_ptr<OsslDes> mode;
    bool encrypt;
    bool pad;
    unsigned unit;  // 8, or 1 for CFB-8 and OFB-8
    Bytes held;

    // Update: hands on every whole block, holding back the tail (and, when
    // decrypting with padding, a last whole block for Final).
    Bytes Update(const Bytes &in) {
        Bytes all = held;
        all.insert(all.end(), in.begin(), in.end());
        std::size_t keep = all.size() % 8;
        if (!encrypt && pad && keep == 0 && !all.empty()) keep = 8;
        const std::size_t hand = all.size() - keep;
        held.assign(all.begin() + static_cast<std::ptrdiff_t>(hand), all.end());
        return mode->Run(Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(hand)));
    }

    // Final: status and output.
    std::uint32_t Final(Bytes *out) {
        Bytes block = std::move(held);
        held.clear();
        out->clear();
        if (encrypt && pad) {
            const auto n = static_cast<std::uint8_t>(8 - block.size());
            block.resize(8, n);
            *out = mode->Run(block);
            return XQ_OK;
        }
        if (encrypt || !pad) {
            if (block.empty()) return XQ_OK;
            if (unit == 8) return XQ_ERR_DATA_LEN;
            *out = mode->Run(block);
            return XQ_OK;
        }
        if (block.empty()) return XQ_OK;
        if (block.size() != 8) return XQ_ERR_BAD_PADDING;
        const Bytes plain = mode->Run(block);
        const unsigned n = plain[7];
        if (n < 1 || n > 8) return XQ_ERR_BAD_PADDING;
        for (unsigned i = 8 - n; i < 8; ++i)
            if (plain[i] != n) return XQ_ERR_BAD_PADDING;
        out->assign(plain.begin(), plain.begin() + (8 - n));
        return XQ_OK;
    }

    // Raw: the mode once over the whole blocks (every byte for unit 1).
    Bytes Raw(const Bytes &in) {
        const std::size_t n = unit == 8 ? in.size() / 8 * 8 : in.size();
        return mode->Run(Bytes(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n)));
    }
};

}  // namespace xqfuzz

#endif  // XQ32_FUZZ_COMMON_CIPHER_MODEL_H
