// Rows for the symmetric families: every digest, every cipher row in both
// directions (one-shot, Init, Update, Final), every MAC.
#include <xq32.h>

#include <string>
#include <vector>

#include "stackscan/rows.h"

namespace xqtest {
namespace {

// ---------------------------------------------------------------- MACs

// The digest state (the 96 bytes after the context's 32-byte head) once
// `block` has been absorbed: HMAC's inner or outer chaining state.
Bytes ChainingState(std::uint32_t digest, const Bytes &block) {
    Bytes ctx(XQ_DIGEST_CONTEXT_SIZE);
    // A throwaway context is initialised and fed block; only the bytes from offset 32 on are
    // returned.
    Ok(XQ_DigestInit(ctx.data(), digest));
    Ok(XQ_DigestUpdate(ctx.data(), block.data(), static_cast<std::uint32_t>(block.size())));
    return Bytes(ctx.begin() + 32, ctx.end());
}

Secrets HmacSecrets(std::uint32_t digest, const Bytes &keyBytes) {
    Secrets s;
    s.Add("key", keyBytes);
    Bytes key = keyBytes;
    // Keys longer than 64 bytes are replaced by their digest, the first n bytes of the 20-byte
    // buffer. The 100-byte SHA-1 key in MacRows takes this path; the 20-byte keys do not.
    if (key.size() > 64) {
        Bytes hashed(20);
        std::uint32_t n = 0;
        Ok(XQ_DigestBlock(hashed.data(), &n, key.data(),
                                 static_cast<std::uint32_t>(key.size()), digest));
        key.assign(hashed.begin(), hashed.begin() + n);
        s.Add("hashed key", key);
    }
    // A shorter key is XORed into the first key.size() bytes of each 64-byte pad; the remaining
    // bytes keep 0x36 or 0x5C.
    Bytes ipad(64, 0x36), opad(64, 0x5C);
    for (std::size_t i = 0; i < key.size(); ++i) {
        ipad[i] ^= key[i];
        opad[i] ^= key[i];
    }
    s.Add("key ^ ipad", ipad);
    s.Add("key ^ opad", opad);
    s.Add("inner chaining state", ChainingState(digest, ipad));
    s.Add("outer chaining state", ChainingState(digest, opad));
    return s;
}

}  // namespace

// ---------------------------------------------------------------- digests

std::vector<Row> DigestRows() {
    std::vector<Row> rows;
    // Fourteen digest ids, one row each.
    const std::uint32_t ids[] = {XQ_DIGEST_MD2,        XQ_DIGEST_MD5,       XQ_DIGEST_RIPEMD128,
                                 XQ_DIGEST_RIPEMD160,  XQ_DIGEST_SHA1,      XQ_DIGEST_DES_MDC,
                                 XQ_DIGEST_MDC2,       XQ_DIGEST_MDC2_BLOCKS, XQ_DIGEST_MDC2_FF,
                                 XQ_DIGEST_MDC4_BLOCKS, XQ_DIGEST_MDC4_FF,  XQ_DIGEST_TWOBACK,
                                 XQ_DIGEST_TWOBACK2,   XQ_DIGEST_CHECKVALUE};
    for (std::uint32_t id : ids) {
        // Each digest gets its own 200 random bytes, and the message is the row's only secret.
        Bytes message = RandomBytes(Rng(), 200);
        // For the check-value digest every byte becomes an ASCII digit: 0xAB (171) becomes '1'.
        if (id == XQ_DIGEST_CHECKVALUE)
            for (auto &b : message) b = static_cast<std::uint8_t>('0' + b % 10);
        auto msg = Heap(message);
        auto out = Heap(32);
        auto len = std::make_shared<std::uint32_t>(0);
        Row row{.name = "XQ_DigestBlock " + std::to_string(id)};
        row.secrets.Add("message", message);
        // With fail set the digest id passed is 0; the message length stays 200.
        row.call = [=](bool fail) {
            return XQ_DigestBlock(out->data(), len.get(), msg->data(),
                                  static_cast<std::uint32_t>(msg->size()), fail ? 0 : id);
        };
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---------------------------------------------------------------- ciphers

std::vector<Row> CipherRows() {
    std::vector<Row> rows;
    struct Alg {
        std::uint32_t id;
        std::uint32_t keyLen;
    };
    // DES with an 8-byte key and 3DES with 16- and 24-byte keys, each run through every mode id
    // from ECB to OFB8.
    for (Alg alg : {Alg{XQ_CIPHER_DES, 8}, Alg{XQ_CIPHER_3DES, 16}, Alg{XQ_CIPHER_3DES, 24}}) {
        for (std::uint32_t mode = XQ_MODE_ECB; mode <= XQ_MODE_OFB8; ++mode) {
            // A new key, a 45-byte plaintext and an IV for each algorithm and mode.
            const Bytes keyBytes = RandomBytes(Rng(), alg.keyLen);
            const Bytes plain = RandomBytes(Rng(), 45);
            auto key = Heap(keyBytes);
            auto iv = Heap(RandomBytes(Rng(), 8));
            auto cipher = Heap(64);
            std::uint32_t cipherLen = 0;
            // The padded ciphertext is made while the rows are built and trimmed to its real
            // length, so decryption rows get exactly what encryption produced.
            Ok(XQ_EncryptBlock(cipher->data(), &cipherLen, plain.data(), 45, key->data(),
                                      alg.keyLen, iv->data(), XQ_PAD, mode, alg.id));
            cipher->resize(cipherLen);
            const std::string tag = " alg " + std::to_string(alg.id) + " key " +
                                    std::to_string(alg.keyLen) + " mode " + std::to_string(mode);
            Secrets base;
            base.Add("key", keyBytes);
            // The key's DES schedules: two for an 8-byte key, four for 16 bytes, six for 24.
            AddSchedules(base, "key", keyBytes);
            // Decrypt rows other than Init also track the plaintext they output. Encrypt rows and
            // every Init row track only the key values.
            Secrets withPlain = base;
            withPlain.Add("plaintext", plain);

            for (int decrypt = 0; decrypt < 2; ++decrypt) {
                const auto block = decrypt ? XQ_DecryptBlock : XQ_EncryptBlock;
                const auto init = decrypt ? XQ_DecryptInit : XQ_EncryptInit;
                const auto update = decrypt ? XQ_DecryptUpdate : XQ_EncryptUpdate;
                const auto final = decrypt ? XQ_DecryptFinal : XQ_EncryptFinal;
                const std::string dir = decrypt ? "Decrypt" : "Encrypt";
                // For decryption the input is the shared ciphertext buffer itself; for encryption,
                // a fresh copy of the plaintext.
                auto in = decrypt ? cipher : Heap(plain);
                auto out = Heap(128);
                auto len = std::make_shared<std::uint32_t>(0);
                const auto inLen = static_cast<std::uint32_t>(in->size());
                const Secrets &secrets = decrypt ? withPlain : base;

                Row oneShot{.name = "XQ_" + dir + "Block" + tag, .secrets = secrets};
                // With fail set the algorithm id passed is 0.
                oneShot.call = [=](bool fail) {
                    return block(out->data(), len.get(), in->data(), inLen, key->data(),
                                 alg.keyLen, iv->data(), XQ_PAD, mode, fail ? 0 : alg.id);
                };
                rows.push_back(std::move(oneShot));

                // Init, Update and Final one at a time, the earlier steps
                // done while the row is built.
                auto zero = Heap(XQ_CIPHER_CONTEXT_SIZE);
                // The Init row initialises its own context on every run, and fail passes algorithm
                // 0.
                auto ctxInit = Heap(XQ_CIPHER_CONTEXT_SIZE);
                Row initRow{.name = "XQ_" + dir + "Init" + tag, .secrets = base};
                initRow.call = [=](bool fail) {
                    return init(ctxInit->data(), key->data(), alg.keyLen, iv->data(), XQ_PAD,
                                mode, fail ? 0 : alg.id);
                };
                rows.push_back(std::move(initRow));

                auto ctxUpdate = Heap(XQ_CIPHER_CONTEXT_SIZE);
                // The Update row's context is initialised once while the row is built. With fail
                // set, the zero buffer, which no Init call touches, is passed instead.
                Ok(init(ctxUpdate->data(), key->data(), alg.keyLen, iv->data(), XQ_PAD,
                               mode, alg.id));
                Row updateRow{.name = "XQ_" + dir + "Update" + tag, .secrets = secrets};
                updateRow.call = [=](bool fail) {
                    return update((fail ? zero : ctxUpdate)->data(), out->data(), len.get(),
                                  in->data(), inLen);
                };
                rows.push_back(std::move(updateRow));

                auto ctxFinal = Heap(XQ_CIPHER_CONTEXT_SIZE);
                std::uint32_t ignored = 0;
                Bytes sink(128);
                Ok(init(ctxFinal->data(), key->data(), alg.keyLen, iv->data(), XQ_PAD,
                               mode, alg.id));
                // The Final row's context has already been initialised and fed the whole input
                // here; that output lands in sink and is ignored.
                Ok(update(ctxFinal->data(), sink.data(), &ignored, in->data(), inLen));
                Row finalRow{.name = "XQ_" + dir + "Final" + tag, .secrets = secrets};
                finalRow.call = [=](bool fail) {
                    return final((fail ? zero : ctxFinal)->data(), out->data(), len.get());
                };
                rows.push_back(std::move(finalRow));
            }
        }
    }
    return rows;
}

std::vector<Row> MacRows() {
    struct Alg {
        std::uint32_t id;
        std::uint32_t keyLen;
        std::uint32_t digest;  // 0 for the DES-based codes
    };
    // Twelve entries: six DES-based codes and six HMACs, including a 100-byte SHA-1 key.
    const Alg algs[] = {
        {XQ_MAC_CBC, 8, 0},          {XQ_MAC_CFB, 8, 0},
        {XQ_MAC_CBC_EDE, 16, 0},     {XQ_MAC_CFB_EDE, 16, 0},
        {XQ_MAC_CBC_EE, 16, 0},      {XQ_MAC_CFB_EE, 16, 0},
        {XQ_HMAC_MD2, 20, XQ_DIGEST_MD2},
        {XQ_HMAC_MD5, 20, XQ_DIGEST_MD5},
        {XQ_HMAC_RIPEMD128, 20, XQ_DIGEST_RIPEMD128},
        {XQ_HMAC_RIPEMD160, 20, XQ_DIGEST_RIPEMD160},
        {XQ_HMAC_SHA1, 20, XQ_DIGEST_SHA1},
        {XQ_HMAC_SHA1, 100, XQ_DIGEST_SHA1},  // a key longer than the block
    };
    std::vector<Row> rows;
    for (const Alg &alg : algs) {
        const Bytes keyBytes = RandomBytes(Rng(), alg.keyLen);
        Secrets secrets;
        // DES-based codes record the key and its DES schedules (two for a 16-byte key); HMACs
        // record the values HmacSecrets derives.
        if (alg.digest == 0) {
            secrets.Add("key", keyBytes);
            AddSchedules(secrets, "key", keyBytes);
        } else {
            secrets = HmacSecrets(alg.digest, keyBytes);
        }
        auto key = Heap(keyBytes);
        auto iv = Heap(RandomBytes(Rng(), 8));
        auto in = Heap(RandomBytes(Rng(), 45));
        auto out = Heap(32);
        // len starts at 8. The MacBlock row resets it on every run, because the call receives it
        // by pointer.
        auto len = std::make_shared<std::uint32_t>(8);
        // A context buffer no MacInit call touches; fail runs pass it to Update and Final.
        auto zero = Heap(XQ_MAC_CONTEXT_SIZE);
        const std::string tag = " " + std::to_string(alg.id) + " key " +
                                std::to_string(alg.keyLen);
        const auto kl = alg.keyLen;
        const auto id = alg.id;

        Row block{.name = "XQ_MacBlock" + tag, .secrets = secrets};
        block.call = [=](bool fail) {
            *len = 8;
            return XQ_MacBlock(out->data(), len.get(), in->data(), 45, key->data(), kl,
                               iv->data(), XQ_PAD, fail ? 0 : id);
        };
        rows.push_back(std::move(block));

        auto ctxInit = Heap(XQ_MAC_CONTEXT_SIZE);
        Row init{.name = "XQ_MacInit" + tag, .secrets = secrets};
        init.call = [=](bool fail) {
            // With fail set the MAC id passed is 0; the IV length is always 8.
            return XQ_MacInit(ctxInit->data(), key->data(), kl, iv->data(), 8, XQ_PAD,
                              fail ? 0 : id);
        };
        rows.push_back(std::move(init));

        auto ctxUpdate = Heap(XQ_MAC_CONTEXT_SIZE);
        // The Update row's context is initialised once while the row is built.
        Ok(XQ_MacInit(ctxUpdate->data(), key->data(), kl, iv->data(), 8, XQ_PAD, id));
        Row update{.name = "XQ_MacUpdate" + tag, .secrets = secrets};
        update.call = [=](bool fail) {
            return XQ_MacUpdate((fail ? zero : ctxUpdate)->data(), in->data(), 45);
        };
        rows.push_back(std::move(update));

        auto ctxFinal = Heap(XQ_MAC_CONTEXT_SIZE);
        Ok(XQ_MacInit(ctxFinal->data(), key->data(), kl, iv->data(), 8, XQ_PAD, id));
        // The Final row's context has been initialised and fed the same 45 bytes before any run.
        Ok(XQ_MacUpdate(ctxFinal->data(), in->data(), 45));
        Row final{.name = "XQ_MacFinal" + tag, .secrets = secrets};
        final.call = [=](bool fail) {
            return XQ_MacFinal((fail ? zero : ctxFinal)->data(), out->data(), len.get());
        };
        rows.push_back(std::move(final));
    }
    return rows;
}

}  // namespace xqtest
