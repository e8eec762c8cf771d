// Rows for RSA: the private operation in every layout, key blobs, key
// generation into every layout and blob format, ISO/IEC 9796 signing.
#include <xq32.h>

#include <memory>
#include <string>
#include <vector>

#include "stackscan/rows.h"

namespace xqtest {

// Two fixed keys, five layouts and two operations give twenty rows. Sign and decrypt both apply
// the private operation to the same c, so they share one secret set: the key values, the CRT
// values of c and m, and m itself.
std::vector<Row> RsaRows() {
    std::vector<Row> rows;
    for (const RsaKeyHex *hex : {&kStackScanKey1024, &kStackScanKey2048}) {
        const RsaKey k = Key(*hex);
        // m is random and below n, and c is its public-key encryption, so the private operation on
        // c gives back m.
        const auto [m, c] = MessageAndCipher(k);
        Secrets secrets;
        AddRsaSecrets(secrets, k, c, m);
        // The five record lengths Record builds: 514 holds n and d; 642 holds d, p, q and qinv;
        // 644 holds the primes with dp, dq and qinv; 1154 and 1410 hold all values, with 1410
        // adding dp and dq.
        for (std::uint32_t layout : {514u, 642u, 644u, 1154u, 1410u}) {
            for (int sign = 0; sign < 2; ++sign) {
                const auto op = sign ? XQ_RSASign : XQ_RSADecrypt;
                // Each row gets its own record, input and a 256-byte output, wide enough for a
                // 2048-bit result; the lambda captures them by value along with len.
                auto record = Heap(Record(k, layout));
                auto in = Heap(c);
                auto out = Heap(256);
                auto len = std::make_shared<std::uint32_t>(0);
                const auto inLen = static_cast<std::uint32_t>(c.size());
                Row row{.name = std::string(sign ? "XQ_RSASign" : "XQ_RSADecrypt") + " " +
                                std::to_string(k.bits) + " bits, layout " +
                                std::to_string(layout),
                        .secrets = secrets};
                row.call = [=](bool fail) {
                    // With fail set the input length passed is 0 rather than the length of c;
                    // every other argument is the same.
                    return op(out->data(), len.get(), in->data(), fail ? 0 : inLen,
                              record->data(), layout);
                };
                rows.push_back(std::move(row));
            }
        }
    }
    return rows;
}


// For each key and each blob format BlobRowFor admits, builds a sign row and a decrypt row on a
// blob made under "old password", plus one password-change row. Blob secrets add the password, its
// digests and DES schedules, derived with the salt read back out of the built blob.
std::vector<Row> BlobRows() {
    std::vector<Row> rows;
    for (const RsaKeyHex *hex : {&kStackScanKey1024, &kStackScanKey2048}) {
        const RsaKey k = Key(*hex);
        const auto [m, c] = MessageAndCipher(k);
        Secrets secrets;
        AddRsaSecrets(secrets, k, c, m);
        for (const BlobFormat &f : kBlobFormats) {
            // The 1024-bit key takes all five formats and the 2048-bit key only the 552-byte one,
            // so six blobs and eighteen rows.
            if (!BlobRowFor(k, f)) continue;
            const Bytes blobBytes = MakeBlob(f, k, "old password");
            const Bytes salt = BlobSalt(f, blobBytes);
            Secrets blobSecrets = secrets;
            AddPasswordSecrets(blobSecrets, "old password", salt);
            // Made before the sign loop, so the sign and decrypt rows of one format share the
            // blob, input, output and length buffers.
            auto blob = Heap(blobBytes);
            auto in = Heap(c);
            auto out = Heap(256);
            auto len = std::make_shared<std::uint32_t>(0);
            const auto inLen = static_cast<std::uint32_t>(c.size());
            const std::string tag =
                " " + std::to_string(k.bits) + " bits, blob " + std::to_string(f.length);
            for (int sign = 0; sign < 2; ++sign) {
                const auto op = sign ? XQ_RSASign_E : XQ_RSADecrypt_E;
                Row row{.name = std::string(sign ? "XQ_RSASign_E" : "XQ_RSADecrypt_E") + tag,
                        .secrets = blobSecrets};
                // fail zeroes only the input length; the blob length and password stay valid.
                row.call = [=](bool fail) {
                    return op(out->data(), len.get(), in->data(), fail ? 0 : inLen,
                              blob->data(), f.length, "old password");
                };
                rows.push_back(std::move(row));
            }
            // Each run changes the password of a fresh copy.
            Secrets change = blobSecrets;
            // The new password's digests are derived with the salt of the old blob.
            AddPasswordSecrets(change, "new password", salt);
            // target is sized like the blob and refilled from blob at the start of each call, so
            // this row never modifies the blob that the sign and decrypt rows of the same format
            // read.
            auto target = Heap(blobBytes.size());
            Row row{.name = "XQ_RSAChgPwd_E" + tag, .secrets = change};
            row.call = [=](bool fail) {
                *target = *blob;
                // With fail set the blob length passed is 0; both passwords stay as they are.
                return XQ_RSAChgPwd_E(target->data(), fail ? 0 : f.length, "old password",
                                      "new password");
            };
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// Key generation: the key is known only once the call has written it.  The
// 512-bit keys keep the run short; the 1024-bit one reaches the wider
// exponentiations.  Generating a 2048-bit key takes the deepest path
// (LargeRows).
std::vector<Row> RsaKeyGenRows() {
    std::vector<Row> rows;
    // One parameter block, shared by every key-generation row and passed to each call by pointer.
    auto params = std::make_shared<RSAKeyGenParams>(RSAKeyGenParams{1, 0, 0, 1});
    struct Case {
        unsigned bits;
        std::uint32_t length;  // a private layout or a blob format
        bool blob;
    };
    // Eleven cases by default: five 512-bit layouts, one 1024-bit key in layout 1410 and a 512-bit
    // key in each of the five blob formats. LargeRows adds a 2048-bit layout-514 key and a
    // 2048-bit key in the 552-byte blob.
    std::vector<Case> cases;
    for (std::uint32_t layout : {514u, 642u, 644u, 1154u, 1410u})
        cases.push_back({512, layout, false});
    cases.push_back({1024, 1410, false});
    for (const BlobFormat &f : kBlobFormats) cases.push_back({512, f.length, true});
    if (LargeRows()) {
        cases.push_back({2048, 514, false});
        cases.push_back({2048, 552, true});
    }

    for (const Case &c : cases) {
        // Each case gets its own seeded context. start keeps the untouched copy and random is the
        // one the call consumes.
        const KnownRandom known = SeededRandom();
        auto start = Heap(known.context);
        auto random = Heap(known.context);
        auto pub = Heap(XQ_RSA_PUBLIC_KEY_SIZE);
        auto priv = Heap(c.length);
        const unsigned bits = c.bits;
        const std::uint32_t length = c.length;
        Row row{.name = std::string(c.blob ? "XQ_RSAKeyGen_E " : "XQ_RSAKeyGen ") +
                        std::to_string(bits) + " bits, " + (c.blob ? "blob " : "layout ") +
                        std::to_string(length)};
        if (!c.blob) {
            // Each run first restores random from start, so every run, failing or not, begins from
            // the same random state; with fail set the public record length passed is 0.
            row.call = [=](bool fail) {
                *random = *start;
                return XQ_RSAKeyGen(params.get(), random->data(), nullptr, nullptr, bits,
                                    pub->data(), fail ? 0 : XQ_RSA_PUBLIC_KEY_SIZE, priv->data(),
                                    length);
            };
            // The key is known only after the call, so it is read back from the public and private
            // records it wrote; for layout 514 KeyFromRecords has to factor n using d.
            row.after = [=](Secrets &s) { AddRsaKeySecrets(s, KeyFromRecords(*pub, *priv)); };
        } else {
            // Looks up the format by length. Every blob case takes its length from kBlobFormats
            // (552 is listed there), so the pointer is set and points into the static table the
            // lambda keeps.
            const BlobFormat *format = nullptr;
            for (const BlobFormat &f : kBlobFormats)
                if (f.length == length) format = &f;
            row.call = [=](bool fail) {
                *random = *start;
                return XQ_RSAKeyGen_E(params.get(), random->data(), nullptr, nullptr, bits,
                                      pub->data(), fail ? 0 : XQ_RSA_PUBLIC_KEY_SIZE,
                                      priv->data(), length, "keygen password");
            };
            // The blob is deciphered with the keygen password to get the private record back, and
            // the salt is read from the blob the call wrote.
            row.after = [=](Secrets &s) {
                const Bytes record = OpenBlob(*format, *priv, "keygen password");
                AddRsaKeySecrets(s, KeyFromRecords(*pub, record));
                AddPasswordSecrets(s, "keygen password", BlobSalt(*format, *priv));
            };
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// ISO/IEC 9796 signing of a 20-byte message.  The private operation's
// input and output are the redundancy block and J, the signature or n
// minus it, whichever the block's low nibble picks: the CRT values of both
// candidates are secrets.
std::vector<Row> Iso9796Rows() {
    std::vector<Row> rows;
    for (const RsaKeyHex *hex : {&kStackScanKey1024, &kStackScanKey2048}) {
        const RsaKey k = Key(*hex);
        // A fresh 20-byte message for each key, shared by all of that key's 9796 rows along with
        // out and len.
        auto message = Heap(RandomBytes(Rng(), 20));
        auto out = Heap(256);
        auto len = std::make_shared<std::uint32_t>(0);
        Secrets secrets;
        AddRsaKeySecrets(secrets, k);
        {
            // A setup signature made with layout 1410 gives J before any row runs.
            const Bytes record = Record(k, 1410);
            std::uint32_t sigLen = 0;
            Ok(XQ_RSASign9796(out->data(), &sigLen, message->data(), 20, record.data(), 1410));
            // The signature is taken from the last sigLen bytes of the 256-byte buffer, the same
            // tail reading that RsaPublic uses.
            const Bytes sig(out->end() - sigLen, out->end());
            const num::Words n = num::FromBytes(k.n);
            // For each candidate j, RsaPublic(k, j) is the value whose private operation yields j.
            // AddCrtSecrets records that value and j modulo p and q, together with their
            // Montgomery forms.
            for (const Bytes &j : {sig, num::ToBytes(num::Sub(n, num::FromBytes(sig)))})
                AddCrtSecrets(secrets, k, RsaPublic(k, j), j);
        }
        const std::string tag = " " + std::to_string(k.bits) + " bits, ";
        // These are the layouts whose record carries n under Record: 514, 1154 and 1410.
        for (std::uint32_t layout : {514u, 1154u, 1410u}) {
            auto record = Heap(Record(k, layout));
            Row row{.name = "XQ_RSASign9796" + tag + "layout " + std::to_string(layout),
                    .secrets = secrets};
            row.call = [=](bool fail) {
                return XQ_RSASign9796(out->data(), len.get(), message->data(), fail ? 0 : 20,
                                      record->data(), layout);
            };
            rows.push_back(std::move(row));
        }
        for (const BlobFormat &f : kBlobFormats) {
            if (f.saltLength == 2 || !BlobRowFor(k, f)) continue;  // 680 and 682 have no n
            auto blob = Heap(MakeBlob(f, k, "9796 password"));
            Row row{.name = "XQ_RSASign9796_E" + tag + "blob " + std::to_string(f.length),
                    .secrets = secrets};
            // Password secrets are added to this row's own copy and use the salt of the blob just
            // built.
            AddPasswordSecrets(row.secrets, "9796 password", BlobSalt(f, *blob));
            const std::uint32_t blobLen = f.length;
            // Here fail zeroes the blob length, not the message length, unlike the layout rows.
            row.call = [=](bool fail) {
                return XQ_RSASign9796_E(out->data(), len.get(), message->data(), 20,
                                        blob->data(), fail ? 0 : blobLen, "9796 password");
            };
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace xqtest
