// Rows for the envelopes: signing (Update and Final, both schemes, plain
// records and blobs), sealing (Init, Update, Final) and opening (Init with
// records and blobs, Update, Final).
#include <xq32.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "stackscan/rows.h"

namespace xqtest {
namespace {

// The CRT values of a private operation whose output is the signature or n
// minus it (scheme 202 signs with whichever the ISO/IEC 9796 block picks;
// for scheme 201 the second is extra).
void AddSignatureSecrets(Secrets &s, const RsaKey &k, const Bytes &sig) {
    const num::Words n = num::FromBytes(k.n);
    for (const Bytes &j : {sig, num::ToBytes(num::Sub(n, num::FromBytes(sig)))})
        AddCrtSecrets(s, k, RsaPublic(k, j), j);
}

// A session key of `length` bytes wrapped for k's public key: the key, its
// DES schedules, and the key as a number modulo n with its squarings, as
// the public operation raises it to e = 65537, plain and in Montgomery form
// (while K^(2^i) is below n it is the key in the clear).
void AddSessionKeySecrets(Secrets &s, const Bytes &key, const std::vector<RsaKey> &keys) {
    s.Add("session key", key);
    AddSchedules(s, "session key", key);
    for (const RsaKey &k : keys) {
        const num::Words n = num::FromBytes(k.n);
        num::Words power = num::FromBytes(key);
        for (int i = 0; i <= 16; ++i) {
            const Bytes b = num::ToBytes(power);
            const std::string name = "session key^(2^" + std::to_string(i) + ") mod n";
            s.Add(name, b);
            s.Add(name + ", Montgomery form", num::MontgomeryForm(b, k.n));
            power = num::Mod(num::Mul(power, power), n);
        }
    }
}

// The value a wrapped key (a 256-byte field with its significant length)
// deciphers to, without its leading zero bytes.
Bytes Unwrap(const RsaKey &k, const Bytes &wrapped, std::uint32_t wrappedLen) {
    const Bytes record = Record(k, 1410);
    Bytes out(256);
    std::uint32_t len = 0;
    Ok(XQ_RSADecrypt(out.data(), &len, wrapped.data() + wrapped.size() - wrappedLen, wrappedLen,
                     record.data(), 1410));
    return Bytes(out.end() - len, out.end());
}

// A triple-DES key with odd parity in every byte.
Bytes SessionKey() {
    Bytes key = RandomBytes(Rng(), 24);
    for (auto &b : key)
        b = static_cast<std::uint8_t>((b & 0xFE) | ((__builtin_popcount(b & 0xFE) & 1) ^ 1));
    return key;
}

}  // namespace

std::vector<Row> SignRows() {
    std::vector<Row> rows;
    const Bytes message = RandomBytes(Rng(), 100);
    auto zero = Heap(XQ_SIGN_CONTEXT_SIZE);

    // Update: the message words of the digest.
    {
        auto ctx = Heap(XQ_SIGN_CONTEXT_SIZE);
        auto start = Heap(XQ_SIGN_CONTEXT_SIZE);
        Ok(XQ_SignInit(start->data(), XQ_DIGEST_SHA1, XQ_SIGN_RSA));
        auto in = Heap(message);
        Row row{.name = "XQ_SignUpdate SHA-1"};
        row.secrets.Add("message", message);
        row.call = [=](bool fail) {
            *ctx = *start;
            return XQ_SignUpdate((fail ? zero : ctx)->data(), in->data(),
                                 static_cast<std::uint32_t>(in->size()));
        };
        rows.push_back(std::move(row));
    }

    // Final: the private operation on the digest, for each scheme.
    for (std::uint32_t scheme : {XQ_SIGN_RSA, XQ_SIGN_ISO9796}) {
        for (const RsaKeyHex *hex : {&kStackScanKey1024, &kStackScanKey2048}) {
            const RsaKey k = Key(*hex);
            auto start = Heap(XQ_SIGN_CONTEXT_SIZE);
            Ok(XQ_SignInit(start->data(), XQ_DIGEST_SHA1, scheme));
            Ok(XQ_SignUpdate(start->data(), message.data(),
                             static_cast<std::uint32_t>(message.size())));
            auto ctx = Heap(XQ_SIGN_CONTEXT_SIZE);
            auto out = Heap(256);
            auto len = std::make_shared<std::uint32_t>(0);
            Secrets secrets;
            AddRsaKeySecrets(secrets, k);
            {
                Bytes copy = *start, sig(256);
                std::uint32_t sigLen = 0;
                const Bytes record = Record(k, 1410);
                Ok(XQ_SignFinal(copy.data(), sig.data(), &sigLen, record.data(), 1410));
                AddSignatureSecrets(secrets, k, Bytes(sig.end() - sigLen, sig.end()));
            }
            const std::string tag = " scheme " + std::to_string(scheme) + ", " +
                                    std::to_string(k.bits) + " bits, ";
            // Scheme 202 needs n in the record.
            const std::vector<std::uint32_t> layouts =
                scheme == XQ_SIGN_RSA ? std::vector<std::uint32_t>{514, 644, 1410}
                                      : std::vector<std::uint32_t>{514, 1410};
            for (std::uint32_t layout : layouts) {
                auto record = Heap(Record(k, layout));
                Row row{.name = "XQ_SignFinal" + tag + "layout " + std::to_string(layout),
                        .secrets = secrets};
                row.call = [=](bool fail) {
                    *ctx = *start;
                    return XQ_SignFinal((fail ? zero : ctx)->data(), out->data(), len.get(),
                                        record->data(), layout);
                };
                rows.push_back(std::move(row));
            }
            for (const BlobFormat &f : kBlobFormats) {
                if ((scheme == XQ_SIGN_ISO9796 && f.saltLength == 2) || !BlobRowFor(k, f))
                    continue;
                auto blob = Heap(MakeBlob(f, k, "sign password"));
                Row row{.name = "XQ_SignFinal_E" + tag + "blob " + std::to_string(f.length),
                        .secrets = secrets};
                AddPasswordSecrets(row.secrets, "sign password", BlobSalt(f, *blob));
                const std::uint32_t blobLen = f.length;
                row.call = [=](bool fail) {
                    *ctx = *start;
                    return XQ_SignFinal_E((fail ? zero : ctx)->data(), out->data(), len.get(),
                                          blob->data(), blobLen, "sign password");
                };
                rows.push_back(std::move(row));
            }
        }
    }
    return rows;
}

// Sealing: the session key is drawn inside the call, so it is known only
// from the wrapped key it writes; the first 20 bytes drawn (its raw bytes
// before parity) are known from the random context.
std::vector<Row> SealRows() {
    std::vector<Row> rows;
    const std::vector<RsaKey> keys = {Key(kStackScanKey1024), Key(kStackScanKey2048)};
    // The arrays XQ_SealInit takes, with the buffers they point to.
    struct Recipients {
        std::vector<Bytes> publics, wrapped;
        std::vector<const std::uint8_t *> publicPointers;
        std::vector<std::uint8_t *> wrappedPointers;
        std::vector<std::uint32_t> wrappedLens;
    };
    auto makeRecipients = [&keys] {
        auto r = std::make_shared<Recipients>();
        for (const RsaKey &k : keys) {
            r->publics.push_back(PublicRecord(k));
            r->wrapped.emplace_back(256);
            r->wrappedLens.push_back(0);
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            r->publicPointers.push_back(r->publics[i].data());
            r->wrappedPointers.push_back(r->wrapped[i].data());
        }
        return r;
    };

    struct Alg {
        std::uint32_t id, keyLength;
    };
    for (Alg alg : {Alg{XQ_CIPHER_DES, 8}, Alg{XQ_CIPHER_3DES, 24}}) {
        for (std::uint32_t recipients : {1u, 2u}) {
            const KnownRandom known = SeededRandom();
            auto start = Heap(known.context);
            auto random = Heap(known.context);
            auto ctx = Heap(XQ_CIPHER_CONTEXT_SIZE);
            auto to = makeRecipients();
            auto iv = Heap(8);
            Row row{.name = "XQ_SealInit alg " + std::to_string(alg.id) + ", " +
                            std::to_string(recipients) + " recipient(s)"};
            const std::size_t drawnKnown = std::min<std::size_t>(alg.keyLength, 20);
            row.secrets.Add("drawn key bytes",
                            Bytes(known.next.begin(), known.next.begin() + drawnKnown));
            const std::uint32_t id = alg.id;
            row.call = [=](bool fail) {
                *random = *start;
                return XQ_SealInit(ctx->data(), random->data(), to->wrappedPointers.data(),
                                   to->wrappedLens.data(), iv->data(), XQ_MODE_CBC, fail ? 0 : id,
                                   recipients, to->publicPointers.data(), XQ_RSA_PUBLIC_KEY_SIZE);
            };
            row.after = [=](Secrets &s) {
                const Bytes key = Unwrap(keys[0], to->wrapped[0], to->wrappedLens[0]);
                AddSessionKeySecrets(s, key,
                                     std::vector<RsaKey>(keys.begin(), keys.begin() + recipients));
            };
            rows.push_back(std::move(row));
        }
    }

    // Update and Final: the cipher interface under a sealed context.
    const Bytes plain = RandomBytes(Rng(), 45);
    auto in = Heap(plain);
    auto out = Heap(128);
    auto len = std::make_shared<std::uint32_t>(0);
    auto zero = Heap(XQ_CIPHER_CONTEXT_SIZE);
    auto sealed = Heap(XQ_CIPHER_CONTEXT_SIZE);
    const auto to = makeRecipients();
    Bytes iv(8), random = SeededRandom().context;
    Ok(XQ_SealInit(sealed->data(), random.data(), to->wrappedPointers.data(),
                   to->wrappedLens.data(), iv.data(), XQ_MODE_CBC, XQ_CIPHER_3DES, 1,
                   to->publicPointers.data(), XQ_RSA_PUBLIC_KEY_SIZE));
    Secrets secrets;
    AddSchedules(secrets, "session key", Unwrap(keys[0], to->wrapped[0], to->wrappedLens[0]));
    secrets.Add("plaintext", plain);

    auto ctxUpdate = Heap(XQ_CIPHER_CONTEXT_SIZE);
    Row update{.name = "XQ_SealUpdate 3DES CBC", .secrets = secrets};
    update.call = [=](bool fail) {
        *ctxUpdate = *sealed;
        return XQ_SealUpdate((fail ? zero : ctxUpdate)->data(), out->data(), len.get(), in->data(),
                             static_cast<std::uint32_t>(in->size()));
    };
    rows.push_back(std::move(update));

    auto afterUpdate = Heap(*sealed);
    Bytes sink(128);
    std::uint32_t ignored = 0;
    Ok(XQ_SealUpdate(afterUpdate->data(), sink.data(), &ignored, plain.data(), 45));
    auto ctxFinal = Heap(XQ_CIPHER_CONTEXT_SIZE);
    Row final{.name = "XQ_SealFinal 3DES CBC", .secrets = secrets};
    final.call = [=](bool fail) {
        *ctxFinal = *afterUpdate;
        return XQ_SealFinal((fail ? zero : ctxFinal)->data(), out->data(), len.get());
    };
    rows.push_back(std::move(final));
    return rows;
}

std::vector<Row> OpenRows() {
    std::vector<Row> rows;
    const Bytes sessionKey = SessionKey();
    auto iv = Heap(RandomBytes(Rng(), 8));
    auto ctx = Heap(XQ_CIPHER_CONTEXT_SIZE);
    for (const RsaKeyHex *hex : {&kStackScanKey1024, &kStackScanKey2048}) {
        const RsaKey k = Key(*hex);
        const Bytes wrappedBytes = RsaPublic(k, sessionKey);
        auto wrapped = Heap(wrappedBytes);
        const auto wrappedLen = static_cast<std::uint32_t>(wrappedBytes.size());
        Secrets secrets;
        AddRsaSecrets(secrets, k, wrappedBytes, sessionKey);
        AddSchedules(secrets, "session key", sessionKey);
        const std::string tag = " 3DES, " + std::to_string(k.bits) + " bits, ";
        for (std::uint32_t layout : {514u, 644u, 1410u}) {
            auto record = Heap(Record(k, layout));
            Row row{.name = "XQ_OpenInit" + tag + "layout " + std::to_string(layout),
                    .secrets = secrets};
            row.call = [=](bool fail) {
                return XQ_OpenInit(ctx->data(), wrapped->data(), fail ? 257 : wrappedLen,
                                   iv->data(), XQ_MODE_CBC, XQ_CIPHER_3DES, record->data(), layout);
            };
            rows.push_back(std::move(row));
        }
        for (const BlobFormat &f : kBlobFormats) {
            if (!BlobRowFor(k, f)) continue;
            auto blob = Heap(MakeBlob(f, k, "open password"));
            Row row{.name = "XQ_OpenInit_E" + tag + "blob " + std::to_string(f.length),
                    .secrets = secrets};
            AddPasswordSecrets(row.secrets, "open password", BlobSalt(f, *blob));
            const std::uint32_t blobLen = f.length;
            row.call = [=](bool fail) {
                return XQ_OpenInit_E(ctx->data(), wrapped->data(), fail ? 257 : wrappedLen,
                                     iv->data(), XQ_MODE_CBC, XQ_CIPHER_3DES, blob->data(),
                                     blobLen, "open password");
            };
            rows.push_back(std::move(row));
        }
    }

    // Update and Final: the cipher interface under an opened context.
    const Bytes plain = RandomBytes(Rng(), 45);
    Bytes cipher(64);
    std::uint32_t cipherLen = 0;
    Ok(XQ_EncryptBlock(cipher.data(), &cipherLen, plain.data(), 45, sessionKey.data(), 24,
                       iv->data(), XQ_PAD, XQ_MODE_CBC, XQ_CIPHER_3DES));
    cipher.resize(cipherLen);
    auto opened = Heap(XQ_CIPHER_CONTEXT_SIZE);
    {
        const RsaKey k = Key(kStackScanKey1024);
        const Bytes wrapped = RsaPublic(k, sessionKey);
        const Bytes record = Record(k, 1410);
        Ok(XQ_OpenInit(opened->data(), wrapped.data(), static_cast<std::uint32_t>(wrapped.size()),
                       iv->data(), XQ_MODE_CBC, XQ_CIPHER_3DES, record.data(), 1410));
    }
    Secrets secrets;
    AddSchedules(secrets, "session key", sessionKey);
    secrets.Add("plaintext", plain);
    auto in = Heap(cipher);
    auto out = Heap(128);
    auto len = std::make_shared<std::uint32_t>(0);
    auto zero = Heap(XQ_CIPHER_CONTEXT_SIZE);

    auto ctxUpdate = Heap(XQ_CIPHER_CONTEXT_SIZE);
    Row update{.name = "XQ_OpenUpdate 3DES CBC", .secrets = secrets};
    update.call = [=](bool fail) {
        *ctxUpdate = *opened;
        return XQ_OpenUpdate((fail ? zero : ctxUpdate)->data(), out->data(), len.get(), in->data(),
                             static_cast<std::uint32_t>(in->size()));
    };
    rows.push_back(std::move(update));

    auto afterUpdate = Heap(*opened);
    Bytes sink(128);
    std::uint32_t ignored = 0;
    Ok(XQ_OpenUpdate(afterUpdate->data(), sink.data(), &ignored, cipher.data(), cipherLen));
    auto ctxFinal = Heap(XQ_CIPHER_CONTEXT_SIZE);
    Row final{.name = "XQ_OpenFinal 3DES CBC", .secrets = secrets};
    final.call = [=](bool fail) {
        *ctxFinal = *afterUpdate;
        return XQ_OpenFinal((fail ? zero : ctxFinal)->data(), out->data(), len.get());
    };
    rows.push_back(std::move(final));
    return rows;
}

}  // namespace xqtest
