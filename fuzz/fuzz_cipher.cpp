// Ciphers: every algorithm and mode (and now and then any other pair), key
// lengths right and wrong, padding on and off, both directions, data
// streamed in random pieces, in place or into a separate buffer, raw calls
// between the streamed ones, Final in the middle of a stream, contexts
// reused after failed calls and damaged between calls.
// Model: OpenSSL's DES and triple DES in the same mode, kept across calls
// so that the chaining value carries on, fed exactly the bytes that the
// interface's buffering and padding rules hand to the mode; and
// decrypt(encrypt(x)) = x through the one-call forms.
#include <xq32.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "cipher/cipher.h"
#include "common/cipher_model.h"
#include "common/fuzz.h"
#include "common/openssl_model.h"

namespace {

using xqfuzz::Bytes;

// Any status a streaming or raw call may give; once damage has dropped the model, it is the only
// check on a call's status.
bool CipherStatus(std::uint32_t s) {
    return s == XQ_OK || s == XQ_ERR_CIPHER_ALG || s == XQ_ERR_DATA_LEN ||
           s == XQ_ERR_BAD_PADDING;
}

// Fill byte for output buffers, so that bytes a call must not write can be seen still holding it
// afterwards.
constexpr std::uint8_t kUnwritten = 0xE7;

using Model = xqfuzz::CipherModel;
using xqfuzz::ExpectedCipherInit;

using InitFn = std::uint32_t(XQ_CALL *)(void *, const std::uint8_t *, std::uint32_t,
                                        const std::uint8_t *, std::uint32_t, std::uint32_t,
                                        std::uint32_t);
using UpdateFn = std::uint32_t(XQ_CALL *)(void *, std::uint8_t *, std::uint32_t *,
                                          const std::uint8_t *, std::uint32_t);
using FinalFn = std::uint32_t(XQ_CALL *)(void *, std::uint8_t *, std::uint32_t *);
using BlockFn = std::uint32_t(XQ_CALL *)(std::uint8_t *, std::uint32_t *, const std::uint8_t *,
                                         std::uint32_t, const std::uint8_t *, std::uint32_t,
                                         const std::uint8_t *, std::uint32_t, std::uint32_t,
                                         std::uint32_t);

// The one-call form: status and output, out sized as the contract asks.
std::uint32_t OneCall(BlockFn fn, const Bytes &in, const Bytes &key, const Bytes &iv,
                      std::uint32_t padding, std::uint32_t mode, std::uint32_t algorithm,
                      Bytes *out) {
    // Room for the input plus one 8-byte block, which is as much as encryption with padding can
    // add.
    Bytes buffer(in.size() + 8, kUnwritten);
    std::uint32_t outLen = 0;
    const std::uint32_t s =
        fn(buffer.data(), &outLen, in.data(), static_cast<std::uint32_t>(in.size()), key.data(),
           static_cast<std::uint32_t>(key.size()), iv.data(), padding, mode, algorithm);
    // Only a successful call replaces *out, so on failure the caller's vector keeps what it held.
    if (s == XQ_OK) {
        // An output length past the buffer would mean the call claims or wrote bytes it had no
        // room for.
        XQ_FUZZ_CHECK(outLen <= buffer.size());
        buffer.resize(outLen);
        *out = buffer;
    }
    return s;
}

// Encrypts x in one call and compares it with a fresh model fed all of x and then finalised. Then
// it decrypts that ciphertext in one call and expects x back. The streaming context plays no part,
// so this checks the one-call forms against a chain that starts from the IV.
void CheckOneCallForms(const Bytes &x, const Bytes &key, const Bytes &iv, std::uint32_t padding,
                       std::uint32_t mode, std::uint32_t algorithm) {
    Bytes c, p;
    const std::uint32_t se = OneCall(XQ_EncryptBlock, x, key, iv, padding, mode, algorithm, &c);
    const std::uint32_t expected = ExpectedCipherInit(algorithm, mode, key.size(), padding);
    // A parameter set that Init would refuse must make the one-call form refuse with the same
    // status, and nothing further is compared.
    if (expected != XQ_OK) {
        XQ_FUZZ_EQ(se, expected);
        return;
    }
    // A new model in the encrypt direction; the fourth value is 1 for the two 8-bit feedback modes
    // and 8 for the others.
    Model m{std::make_unique<xqfuzz::OsslDes>(algorithm, mode, key, iv, true), true,
            padding == XQ_PAD, mode == XQ_MODE_CFB8 || mode == XQ_MODE_OFB8 ? 1u : 8u, {}};
    Bytes want = m.Update(x), tail;
    const std::uint32_t sf = m.Final(&tail);
    // Whatever status the model's Final gives for x, the one-call encryption must give the same.
    XQ_FUZZ_EQ(se, sf);
    if (se != XQ_OK) return;
    want.insert(want.end(), tail.begin(), tail.end());
    XQ_FUZZ_EQ(c, want);
    // Round trip: decrypting the checked ciphertext with the same key, IV and padding must succeed
    // and give x back.
    XQ_FUZZ_EQ(OneCall(XQ_DecryptBlock, c, key, iv, padding, mode, algorithm, &p), XQ_OK);
    XQ_FUZZ_EQ(p, x);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Single DES exists only in OpenSSL's legacy provider, which the model's ciphers need.
    xqfuzz::LoadProviders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    auto ctx = std::make_unique<CipherContext>();
    // A non-zero pattern means Init is exercised on memory it did not clear itself. The same
    // context then carries from round to round, through failed Inits and damage.
    std::memset(ctx.get(), 0x5A, sizeof *ctx);
    for (int round = 0; round < 4 && in.remaining_bytes() != 0; ++round) {
        const std::uint32_t algorithm = xqfuzz::PickId(in, {XQ_CIPHER_DES, XQ_CIPHER_3DES});
        const std::uint32_t mode = xqfuzz::PickId(in, {1, 2, 3, 4, 5, 6});
        const std::uint32_t padding = xqfuzz::PickId(in, {XQ_PAD, XQ_NO_PAD});
        // The right lengths are 8 bytes for DES and 16 or 24 for triple DES; one time in 16 any
        // length from 0 to 32 is used, to reach the key-length checks.
        std::size_t keyLen = algorithm == XQ_CIPHER_3DES ? (in.ConsumeBool() ? 24 : 16) : 8;
        if (xqfuzz::OneIn(in, 16)) keyLen = in.ConsumeIntegralInRange<std::size_t>(0, 32);
        const bool encrypt = in.ConsumeBool();
        const Bytes key = xqfuzz::TakeExactly(in, keyLen);
        const Bytes iv = xqfuzz::TakeExactly(in, 8);

        const std::uint32_t s = (encrypt ? InitFn{XQ_EncryptInit} : InitFn{XQ_DecryptInit})(
            ctx.get(), key.data(), static_cast<std::uint32_t>(keyLen), iv.data(), padding, mode,
            algorithm);
        const std::uint32_t expected = ExpectedCipherInit(algorithm, mode, keyLen, padding);
        // Init's status must agree with the documented checks for this algorithm, mode, key length
        // and padding.
        XQ_FUZZ_EQ(s, expected);
        std::optional<Model> model;
        // A model exists only after a successful Init. Its OsslDes keeps the chaining value across
        // every Update, raw call and Final of this round.
        if (s == XQ_OK)
            model = Model{std::make_unique<xqfuzz::OsslDes>(algorithm, mode, key, iv, encrypt),
                          encrypt, padding == XQ_PAD,
                          mode == XQ_MODE_CFB8 || mode == XQ_MODE_OFB8 ? 1u : 8u, {}};
        const UpdateFn update = encrypt ? UpdateFn{XQ_EncryptUpdate} : UpdateFn{XQ_DecryptUpdate};
        const FinalFn final = encrypt ? FinalFn{XQ_EncryptFinal} : FinalFn{XQ_DecryptFinal};
        Bytes plain;  // everything streamed, for the one-call forms
        bool refused = s != XQ_OK;  // a failed Init: every call answers 131

        // Of the ten operation codes, 0 is damage, 1 is Final, 2 is a raw call, and the remaining
        // seven are Update.
        const int ops = in.ConsumeIntegralInRange<int>(1, 12);
        for (int op = 0; op < ops; ++op) {
            switch (in.ConsumeIntegralInRange<int>(0, 9)) {
            case 0:  // damage: from here on no model, only statuses and bounds
                // Once the bytes have been altered, the context no longer matches the model or the
                // refused state, so both are dropped.
                if (xqfuzz::Damage(in, ctx.get(), sizeof *ctx)) {
                    model.reset();
                    refused = false;
                }
                break;
            case 1: {  // Final
                // Final writes at most one block. outLen starts at a value no real length takes,
                // so any write to it shows.
                Bytes out(8, kUnwritten);
                std::uint32_t outLen = 0xFFFFFFFFu;
                const std::uint32_t f = final(ctx.get(), out.data(), &outLen);
                XQ_FUZZ_CHECK(CipherStatus(f));
                if (model) {
                    Bytes want;
                    XQ_FUZZ_EQ(f, model->Final(&want));
                    // A padding failure must leave both the length and the buffer as they were.
                    if (f == XQ_ERR_BAD_PADDING) {
                        XQ_FUZZ_EQ(outLen, 0xFFFFFFFFu);
                        XQ_FUZZ_EQ(out, Bytes(8, kUnwritten));
                    } else {
                        // Otherwise the length and the bytes must be exactly the tail that the
                        // model's Final produced.
                        XQ_FUZZ_EQ(outLen, static_cast<std::uint32_t>(want.size()));
                        XQ_FUZZ_EQ(Bytes(out.begin(), out.begin() + outLen), want);
                    }
                } else if (refused) {
                    XQ_FUZZ_EQ(f, XQ_ERR_CIPHER_ALG);
                } else if (f == XQ_OK) {
                    // On a damaged context, only the one-block bound can be checked.
                    XQ_FUZZ_CHECK(outLen <= 8);
                }
                break;
            }
            case 2: {  // raw, into a separate buffer
                const Bytes chunk = xqfuzz::TakeBytes(in, 40);
                Bytes out(chunk.size(), kUnwritten);
                // The raw call is made with XQ_Encrypt even in a decrypt context, and the model's
                // Raw is held to the same bytes.
                const std::uint32_t r = XQ_Encrypt(ctx.get(), out.data(), chunk.data(),
                                                   static_cast<std::uint32_t>(chunk.size()));
                XQ_FUZZ_CHECK(r == XQ_OK || r == XQ_ERR_CIPHER_ALG);
                if (model) {
                    XQ_FUZZ_EQ(r, XQ_OK);
                    const Bytes want = model->Raw(chunk);
                    XQ_FUZZ_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(want.size())), want);
                    // Bytes past what the model produced must be left unwritten.
                    XQ_FUZZ_CHECK(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(want.size()),
                                              out.end(), [](std::uint8_t b) { return b == kUnwritten; }));
                } else if (refused) {
                    XQ_FUZZ_EQ(r, XQ_ERR_CIPHER_ALG);
                }
                break;
            }
            default: {  // Update, in place now and then
                const Bytes chunk = xqfuzz::TakeBytes(in, 100);
                // One Update in three runs in place: out is seeded with the chunk and passed as
                // both input and output.
                const bool inPlace = xqfuzz::OneIn(in, 3);
                Bytes out(chunk.size() + 8, kUnwritten);
                if (inPlace) std::copy(chunk.begin(), chunk.end(), out.begin());
                std::uint32_t outLen = 0xFFFFFFFFu;
                const std::uint32_t u = update(ctx.get(), out.data(), &outLen,
                                               inPlace ? out.data() : chunk.data(),
                                               static_cast<std::uint32_t>(chunk.size()));
                XQ_FUZZ_CHECK(CipherStatus(u));
                // Every chunk given to Update is kept, whatever its status, for the one-call check
                // at the end of the round. Raw-call chunks are not kept.
                plain.insert(plain.end(), chunk.begin(), chunk.end());
                if (model) {
                    XQ_FUZZ_EQ(u, XQ_OK);
                    const Bytes want = model->Update(chunk);
                    XQ_FUZZ_EQ(outLen, static_cast<std::uint32_t>(want.size()));
                    XQ_FUZZ_EQ(Bytes(out.begin(), out.begin() + outLen), want);
                    // In place, the bytes past outLen still hold copies of the input, so the
                    // unwritten check applies only to a separate buffer.
                    if (!inPlace)
                        XQ_FUZZ_CHECK(std::all_of(out.begin() + outLen, out.end(),
                                                  [](std::uint8_t b) { return b == kUnwritten; }));
                } else if (refused) {
                    XQ_FUZZ_EQ(u, XQ_ERR_CIPHER_ALG);
                } else if (u == XQ_OK) {
                    // A damaged context may still succeed, but it must not report more output than
                    // the chunk plus one block.
                    XQ_FUZZ_CHECK(outLen <= out.size());
                }
                break;
            }
            }
        }
        // Up to 200 streamed bytes are replayed through the one-call forms with this round's
        // parameters. If Init failed, those forms must fail with the same status.
        if (plain.size() <= 200) CheckOneCallForms(plain, key, iv, padding, mode, algorithm);
    }
    return 0;
}
