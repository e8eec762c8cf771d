// The helpers the rows share: setup checks, DES schedules, seeded random
// contexts, RSA keys and records with the values derived from them, and key
// blobs.
#include <xq32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "stackscan/rows.h"

namespace xqtest {

// Any nonzero setup status aborts the process, so no row is ever built on a half-prepared context
// or buffer.
void Ok(std::uint32_t status) {
    if (status != 0) {
        std::fprintf(stderr, "stack scan setup failed with status %u\n", status);
        std::abort();
    }
}

// One generator with a fixed seed for the whole process. Every helper draws from the same
// sequence, so what each row receives depends on the order in which rows are built.
std::mt19937 &Rng() {
    static std::mt19937 rng(20240611);
    return rng;
}

bool LargeRows() {
    // Only the exact value "1" turns the large rows on; an unset variable or any other text leaves
    // them off.
    const char *large = std::getenv("XQ_STACKSCAN_LARGE");
    return large != nullptr && std::strcmp(large, "1") == 0;
}

// The schedules sit at offset 20 of a cipher context, 128 bytes each.
void AddSchedules(Secrets &s, const std::string &name, const Bytes &key) {
    // Each whole 8-byte part of the key gets its own single-DES context, in both directions. A
    // 16-byte key gives parts 0 and 1, a 24-byte key parts 0 to 2 and six schedules; trailing
    // bytes short of 8 are skipped.
    for (std::size_t part = 0; part + 8 <= key.size(); part += 8) {
        for (int decrypt = 0; decrypt < 2; ++decrypt) {
            auto ctx = Heap(XQ_CIPHER_CONTEXT_SIZE);
            // A zero IV is used because the context is built in ECB mode.
            const std::uint8_t iv[8] = {};
            const auto init = decrypt ? XQ_DecryptInit : XQ_EncryptInit;
            Ok(init(ctx->data(), key.data() + part, 8, iv, XQ_PAD, XQ_MODE_ECB, XQ_CIPHER_DES));
            s.Add(name + " part " + std::to_string(part / 8) +
                      (decrypt ? " decryption schedule" : " encryption schedule"),
                  ctx->data() + 20, 128);
        }
    }
}

// Layout of the random context (src/random/random.h): the remaining count
// at offset 24, the block at offset 28.
KnownRandom SeededRandom() {
    KnownRandom r;
    r.context.assign(XQ_RANDOM_CONTEXT_SIZE, 0);
    const Bytes seed = RandomBytes(Rng(), 32);
    std::uint8_t first = 0;
    // Initialise, mix in 32 bytes from Rng, then draw one byte. That byte is discarded, and the
    // context is edited directly afterwards.
    Ok(XQ_RandomInit(r.context.data(), 20, 0));
    Ok(XQ_RandomUpdate(r.context.data(), seed.data(), static_cast<std::uint32_t>(seed.size())));
    Ok(XQ_RandomGenBytes(r.context.data(), &first, 1, XQ_RANDOM_PLAIN));
    const std::uint32_t remaining = 20;
    // The count is overwritten with 20 in host byte order, and next copies the 20 bytes at offsets
    // 28 to 47 that the count now covers.
    std::memcpy(r.context.data() + 24, &remaining, 4);
    r.next.assign(r.context.begin() + 28, r.context.begin() + 48);
    return r;
}

// ---------------------------------------------------------------- RSA

RsaKey Key(const RsaKeyHex &h) {
    // Each field is decoded from hex as given; nothing here checks that the fields agree with each
    // other.
    return {h.bits,        FromHex(h.n),  FromHex(h.e),  FromHex(h.d),   FromHex(h.p),
            FromHex(h.q),  FromHex(h.dp), FromHex(h.dq), FromHex(h.qinv)};
}

// Rebuilds a whole key from e and the two primes alone, so any d a record held is replaced by the
// inverse of e mod lcm(p - 1, q - 1).
RsaKey KeyFromPrimes(const Bytes &e, Bytes p, Bytes q) {
    using namespace num;
    Words P = FromBytes(p), Q = FromBytes(q);
    // The smaller prime always becomes p, and qinv below is q^-1 mod p in that order.
    if (Compare(P, Q) > 0) std::swap(P, Q);
    const Words one{1};
    const Words p1 = Sub(P, one), q1 = Sub(Q, one);
    Words lambda;
    // DivMod leaves the quotient in lambda, so lambda = (p - 1)(q - 1) / gcd(p - 1, q - 1). For
    // example, p = 11 and q = 13 give 120 / 2 = 60.
    DivMod(Mul(p1, q1), Gcd(p1, q1), &lambda);
    // Continuing the example, e = 7 gives d = 43, since 7 * 43 = 301 = 5 * 60 + 1.
    const Words d = ModInverse(FromBytes(e), lambda);
    const Words n = Mul(P, Q);
    // bits is the bit length of n itself, not a size supplied by the caller.
    return {static_cast<unsigned>(BitLength(n)),
            ToBytes(n),
            ToBytes(FromBytes(e)),
            ToBytes(d),
            ToBytes(P),
            ToBytes(Q),
            ToBytes(Mod(d, p1)),
            ToBytes(Mod(d, q1)),
            ToBytes(ModInverse(Q, P))};
}

namespace {

// A factor of n from e and d: e d - 1 is a multiple of the group exponent,
// so some a^t (t its odd part) has a square root of 1 other than +-1 among
// its squarings.
Bytes FactorWithD(const Bytes &nBytes, const Bytes &eBytes, const Bytes &dBytes) {
    using namespace num;
    const Words n = FromBytes(nBytes), one{1};
    const Words nMinus1 = Sub(n, one);
    Words t = Sub(Mul(FromBytes(eBytes), FromBytes(dBytes)), one);
    std::size_t s = 0;
    while (!Bit(t, 0)) t = ShiftRight(t, 1), ++s;
    // Tries bases 2 to 199. A base is dropped if a^t is 1 or n - 1, or if its squarings reach n -
    // 1. In the example, a = 2 gives x = 2, then y = 4, then y = 16 mod 15 = 1, so gcd(4 - 1, 15)
    // = 3.
    for (std::uint32_t a = 2; a < 200; ++a) {
        Words x = PowMod(Words{a}, t, n);
        if (Compare(x, one) == 0 || Compare(x, nMinus1) == 0) continue;
        for (std::size_t i = 0; i < s; ++i) {
            const Words y = Mod(Mul(x, x), n);
            // y is 1 while x is neither 1 nor n - 1, so x - 1 shares a proper factor with n.
            if (Compare(y, one) == 0) return ToBytes(Gcd(Sub(x, one), n));
            if (Compare(y, nMinus1) == 0) break;
            x = y;
        }
    }
    // If all 198 bases fail, the process aborts rather than return a wrong factor.
    std::fprintf(stderr, "stack scan setup could not factor a generated modulus\n");
    std::abort();
}

// Reads a fixed-width number field and passes it through num, so it has the same byte form as the
// values num::ToBytes produces elsewhere.
Bytes Field(const Bytes &record, std::size_t offset, std::size_t width) {
    const auto first = record.begin() + static_cast<std::ptrdiff_t>(offset);
    return num::ToBytes(num::FromBytes(Bytes(first, first + static_cast<std::ptrdiff_t>(width))));
}

}  // namespace

RsaKey KeyFromRecords(const Bytes &publicRecord, const Bytes &privateRecord) {
    // The public record holds n at offset 2 and e at 258, 256 bytes each, as PublicRecord writes
    // them.
    const Bytes n = Field(publicRecord, 2, 256), e = Field(publicRecord, 258, 256);
    Bytes p, q;
    switch (privateRecord.size()) {
    // Layout 514 stores only n and d, so p comes from factoring and q is the quotient n / p.
    case 514: {
        p = FactorWithD(n, e, Field(privateRecord, 258, 256));
        num::Words quotient;
        num::DivMod(num::FromBytes(n), num::FromBytes(p), &quotient);
        q = num::ToBytes(quotient);
        break;
    }
    case 642:
        p = Field(privateRecord, 258, 128), q = Field(privateRecord, 386, 128);
        break;
    case 644:
        p = Field(privateRecord, 2, 128), q = Field(privateRecord, 130, 128);
        break;
    // Any size not matched above also lands here and reads p and q at 770 and 898.
    default:  // 1154, 1410
        p = Field(privateRecord, 770, 128), q = Field(privateRecord, 898, 128);
        break;
    }
    // Every other value is recomputed from e, p and q, whatever else the private record held.
    return KeyFromPrimes(e, p, q);
}

// Right-aligns value in the width-byte field at offset and leaves leading zeros; value must not be
// longer than width. For example, a 3-byte e written at offset 258 with width 256 lands at bytes
// 511 to 513.
void Put(Bytes &record, std::size_t offset, std::size_t width, const Bytes &value) {
    std::memcpy(record.data() + offset + width - value.size(), value.data(), value.size());
}

// docs/formats.md.
Bytes Record(const RsaKey &k, std::uint32_t length) {
    // The record starts zeroed, and bytes 0 and 1 hold the bit count big-endian: 1024 bits gives
    // 0x04, 0x00.
    Bytes r(length, 0);
    r[0] = static_cast<std::uint8_t>(k.bits >> 8);
    r[1] = static_cast<std::uint8_t>(k.bits);
    // A length not listed below gets only the bit-count header.
    switch (length) {
    case 514:
        Put(r, 2, 256, k.n), Put(r, 258, 256, k.d);
        break;
    case 642:
        Put(r, 2, 256, k.d), Put(r, 258, 128, k.p), Put(r, 386, 128, k.q);
        Put(r, 514, 128, k.qinv);
        break;
    case 644:
        Put(r, 2, 128, k.p), Put(r, 130, 128, k.q), Put(r, 258, 128, k.dp);
        Put(r, 386, 128, k.dq), Put(r, 514, 128, k.qinv);
        break;
    case 1154:
        Put(r, 2, 256, k.n), Put(r, 258, 256, k.e), Put(r, 514, 256, k.d);
        Put(r, 770, 128, k.p), Put(r, 898, 128, k.q), Put(r, 1026, 128, k.qinv);
        break;
    case 1410:
        Put(r, 2, 256, k.n), Put(r, 258, 256, k.e), Put(r, 514, 256, k.d);
        Put(r, 770, 128, k.p), Put(r, 898, 128, k.q), Put(r, 1026, 128, k.dp);
        Put(r, 1154, 128, k.dq), Put(r, 1282, 128, k.qinv);
        break;
    }
    return r;
}

Bytes PublicRecord(const RsaKey &k) {
    // Same header as Record, with n and e at the offsets layouts 1154 and 1410 use.
    Bytes r(XQ_RSA_PUBLIC_KEY_SIZE, 0);
    r[0] = static_cast<std::uint8_t>(k.bits >> 8);
    r[1] = static_cast<std::uint8_t>(k.bits);
    Put(r, 2, 256, k.n), Put(r, 258, 256, k.e);
    return r;
}

void AddRsaKeySecrets(Secrets &s, const RsaKey &k) {
    using namespace num;
    // Besides the stored private values, records values derived from them: (p - 1)(q - 1), p + q,
    // the lcm, and the Montgomery constants of each prime.
    s.Add("d", k.d);
    s.Add("p", k.p);
    s.Add("q", k.q);
    s.Add("dp", k.dp);
    s.Add("dq", k.dq);
    s.Add("qinv", k.qinv);
    const Words one{1};
    const Words p1 = Sub(FromBytes(k.p), one), q1 = Sub(FromBytes(k.q), one);
    const Words phi = Mul(p1, q1);
    Words lambda;
    DivMod(phi, Gcd(p1, q1), &lambda);
    // (p - 1)(q - 1) = n - (p + q) + 1 shares its upper half with n.
    const Bytes phiBytes = ToBytes(phi);
    // Only the low p.size() bytes are kept. For a 1024-bit key with 64-byte primes, that is the
    // last 64 bytes of phi.
    s.Add("(p - 1)(q - 1), lower half",
          Bytes(phiBytes.end() - static_cast<std::ptrdiff_t>(k.p.size()), phiBytes.end()));
    s.Add("p + q", ToBytes(Add(FromBytes(k.p), FromBytes(k.q))));
    s.Add("lcm(p - 1, q - 1)", ToBytes(lambda));
    for (const auto &[prime, name] : {std::pair{&k.p, "p"}, std::pair{&k.q, "q"}}) {
        // The Montgomery form of 1 is R mod the prime, and the form of that R is R^2 mod the
        // prime.
        const Bytes r = MontgomeryForm(Bytes{1}, *prime);
        s.Add(std::string("R mod ") + name, r);
        s.Add(std::string("R^2 mod ") + name, MontgomeryForm(r, *prime));
    }
}

void AddCrtSecrets(Secrets &s, const RsaKey &k, const Bytes &c, const Bytes &m) {
    // For each prime, m and c reduced mod that prime plus their Montgomery forms, which makes
    // eight secrets per call.
    for (const auto &[prime, name] : {std::pair{&k.p, "p"}, std::pair{&k.q, "q"}}) {
        const Bytes half = num::Mod(m, *prime);
        const Bytes reduced = num::Mod(c, *prime);
        const std::string tag = std::string(" mod ") + name;
        s.Add("m" + tag, half);
        s.Add("m" + tag + ", Montgomery form", num::MontgomeryForm(half, *prime));
        s.Add("c" + tag, reduced);
        s.Add("c" + tag + ", Montgomery form", num::MontgomeryForm(reduced, *prime));
    }
}

void AddRsaSecrets(Secrets &s, const RsaKey &k, const Bytes &c, const Bytes &m) {
    // Key values first, then the CRT values of c and m, then m itself both plain and in Montgomery
    // form mod n.
    AddRsaKeySecrets(s, k);
    AddCrtSecrets(s, k, c, m);
    s.Add("plaintext", m);
    s.Add("plaintext, Montgomery form mod n", num::MontgomeryForm(m, k.n));
}

Bytes RsaPublic(const RsaKey &k, const Bytes &x) {
    const Bytes pub = PublicRecord(k);
    // The result is read from the last len bytes of the 256-byte buffer, so a shorter result is
    // taken from the tail.
    Bytes out(256);
    std::uint32_t len = 0;
    Ok(XQ_RSAEncrypt(out.data(), &len, x.data(), static_cast<std::uint32_t>(x.size()),
                     pub.data(), XQ_RSA_PUBLIC_KEY_SIZE));
    return Bytes(out.end() - len, out.end());
}

std::pair<Bytes, Bytes> MessageAndCipher(const RsaKey &k) {
    // m has the byte length of n, and its top byte is reduced below the top byte of n, so m < n.
    // For example, n[0] = 0xC3 and m[0] = 0xF0 give 0xF0 % 0xC3 = 0x2D.
    Bytes m = RandomBytes(Rng(), k.n.size());
    m[0] = static_cast<std::uint8_t>(m[0] % k.n[0]);
    return {m, RsaPublic(k, m)};
}

// ---------------------------------------------------------------- key blobs

const BlobFormat kBlobFormats[5] = {
    {552, 514, 258, 288, 256, 544},     {1192, 1154, 258, 544, 640, 1184},
    {1448, 1410, 258, 544, 896, 1440},  {680, 642, 2, 32, 640, 672},
    {682, 644, 2, 32, 640, 674},
};

namespace {

// MD5(password || salt), then MD5 of the previous digest, `count` digests
// in all (docs/formats.md); every digest is a secret.
std::vector<Bytes> Derive(const std::string &password, const Bytes &salt, int count) {
    // The first round hashes the password bytes followed by the salt. Each later round hashes only
    // the previous 16-byte digest.
    Bytes data(password.begin(), password.end());
    data.insert(data.end(), salt.begin(), salt.end());
    std::vector<Bytes> digests;
    for (int i = 0; i < count; ++i) {
        Bytes d(16);
        std::uint32_t n = 0;
        Ok(XQ_DigestBlock(d.data(), &n, data.data(), static_cast<std::uint32_t>(data.size()),
                          XQ_DIGEST_MD5));
        digests.push_back(d);
        data = d;
    }
    return digests;
}

}  // namespace

bool BlobRowFor(const RsaKey &k, const BlobFormat &f) {
    // All formats for 1024-bit keys; for any other size, only the 552-byte format.
    return k.bits == 1024 || f.length == 552;
}

Bytes BlobSalt(const BlobFormat &f, const Bytes &blob) {
    // The salt is the saltLength bytes right after the 30-byte header, which is the start of the
    // embedded record. The blob must hold at least 30 + saltLength bytes.
    return Bytes(blob.begin() + 30, blob.begin() + 30 + f.saltLength);
}

void AddPasswordSecrets(Secrets &s, const std::string &password, const Bytes &salt) {
    // Adds the password text, its four digests, and the DES schedules keyed by the first 8 bytes
    // of digest 3 (cipher key) and digest 4 (check-value key), as MakeBlob uses them.
    s.Add("password " + password, Bytes(password.begin(), password.end()));
    const std::vector<Bytes> digests = Derive(password, salt, 4);
    for (std::size_t i = 0; i < digests.size(); ++i)
        s.Add("derivation digest " + std::to_string(i + 1), digests[i]);
    AddSchedules(s, "cipher key", Bytes(digests[2].begin(), digests[2].begin() + 8));
    AddSchedules(s, "check-value key", Bytes(digests[3].begin(), digests[3].begin() + 8));
}

Bytes MakeBlob(const BlobFormat &f, const RsaKey &k, const std::string &password) {
    Bytes blob(f.length, 0);
    // A 30-byte header, then the plain record from offset 30. The salt is read only after this
    // copy, so it comes from the record itself.
    std::memcpy(blob.data(), "XQ32 RSA Private Key Blob #0\n\x1A", 30);
    const Bytes record = Record(k, f.record);
    std::memcpy(blob.data() + 30, record.data(), record.size());
    const std::vector<Bytes> d = Derive(password, BlobSalt(f, blob), 4);
    // The output has 8 spare bytes; only cipherLength bytes are copied back.
    Bytes enciphered(f.cipherLength + 8);
    std::uint32_t n = 0;
    // Digest 3 supplies the key (its first 8 bytes) and the IV (its last 8) for unpadded DES-CBC
    // over the region at cipherOffset.
    Ok(XQ_EncryptBlock(enciphered.data(), &n, blob.data() + f.cipherOffset, f.cipherLength,
                       d[2].data(), 8, d[2].data() + 8, XQ_NO_PAD, XQ_MODE_CBC, XQ_CIPHER_DES));
    std::memcpy(blob.data() + f.cipherOffset, enciphered.data(), f.cipherLength);
    // The length is set to 8 before the MAC call, as MacRows does too. The 8-byte check value over
    // everything before checkOffset is written at checkOffset.
    n = 8;
    Ok(XQ_MacBlock(blob.data() + f.checkOffset, &n, blob.data(), f.checkOffset, d[3].data(), 8,
                   d[3].data() + 8, XQ_NO_PAD, XQ_MAC_CBC));
    return blob;
}

Bytes OpenBlob(const BlobFormat &f, const Bytes &blob, const std::string &password) {
    // Only three digests are derived, because the key and IV come from the third and the check
    // value is not verified here.
    const std::vector<Bytes> d = Derive(password, BlobSalt(f, blob), 3);
    Bytes plain = blob;
    Bytes deciphered(f.cipherLength + 8);
    std::uint32_t n = 0;
    Ok(XQ_DecryptBlock(deciphered.data(), &n, blob.data() + f.cipherOffset, f.cipherLength,
                       d[2].data(), 8, d[2].data() + 8, XQ_NO_PAD, XQ_MODE_CBC, XQ_CIPHER_DES));
    std::memcpy(plain.data() + f.cipherOffset, deciphered.data(), f.cipherLength);
    // Returns only the record, f.record bytes from offset 30; the header and the check value are
    // dropped.
    return Bytes(plain.begin() + 30, plain.begin() + 30 + f.record);
}

}  // namespace xqtest
