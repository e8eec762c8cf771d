// The rows of the stack scan: one export call each, with the secrets that
// call must not leave on the stack.  stackscan_test.cpp runs them; the
// rows_*.cpp files build them, one file per group of families, with the
// helpers declared here.
//
// Work that must precede a call (Init before Update, a key record, a blob,
// a seeded random context) happens when the row is built, on the test's
// own stack; only `call` runs on the owned stack.  Everything a call reads
// or writes lives on the heap, so the only copies on the owned stack are
// the library's own.
#ifndef XQ32_TESTS_STACKSCAN_ROWS_H
#define XQ32_TESTS_STACKSCAN_ROWS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "stackscan/keys.h"
#include "stackscan/secrets.h"
#include "support/bytes.h"

namespace xqtest {

// One export call.  With `fail` the same export is called so that it fails
// before any work: it then goes exactly as deep as its stack scrub.  Both
// run from the same frame, so the export sits at the same depth either way.
using Call = std::function<std::uint32_t(bool fail)>;

struct Row {
    std::string name;
    Secrets secrets;
    Call call;  // returns the export's status: 0, or not 0 with `fail`
    // Secrets known only from what the real call wrote (a generated key,
    // a wrapped session key): added once it has returned.
    std::function<void(Secrets &)> after;
};

// Setup calls run while the rows are built, before any test: a failure
// there stops the program.
void Ok(std::uint32_t status);

std::mt19937 &Rng();

// True when XQ_STACKSCAN_LARGE is set to 1: the generation rows then also
// run at the largest sizes (2048-bit RSA keys, DSA parameters of 2048
// bits), which takes minutes; that is how the scrub depths are measured.
bool LargeRows();

// A heap buffer shared by a row's calls.
using Buffer = std::shared_ptr<Bytes>;
inline Buffer Heap(Bytes b) { return std::make_shared<Bytes>(std::move(b)); }
inline Buffer Heap(std::size_t n) { return std::make_shared<Bytes>(n, 0); }

// The encryption and decryption schedules the library builds for each
// 8-byte part of `key`, read from the engine field of a cipher context.
void AddSchedules(Secrets &s, const std::string &name, const Bytes &key);

// A seeded random context whose next 20 output bytes are known: a block has
// been generated and is marked wholly unused (bytes 24..27, the remaining
// count, set to 20), so the next draws hand out its 20 bytes first.
struct KnownRandom {
    Bytes context;  // XQ_RANDOM_CONTEXT_SIZE bytes
    Bytes next;     // the first 20 bytes the next draws take
};
KnownRandom SeededRandom();

// ---------------------------------------------------------------- RSA

struct RsaKey {
    unsigned bits;
    Bytes n, e, d, p, q, dp, dq, qinv;  // big-endian; p < q for generated keys
};

RsaKey Key(const RsaKeyHex &h);
// The whole key from its public exponent and primes: d = e^-1 mod
// lcm(p - 1, q - 1), as key generation computes it.
RsaKey KeyFromPrimes(const Bytes &e, Bytes p, Bytes q);
// The whole key behind a generated public record and private record of any
// layout (layout 514 is factored through d).
RsaKey KeyFromRecords(const Bytes &publicRecord, const Bytes &privateRecord);

// A field of a record: the number right-aligned in `width` bytes.
void Put(Bytes &record, std::size_t offset, std::size_t width, const Bytes &value);
Bytes Record(const RsaKey &k, std::uint32_t length);  // the private record
Bytes PublicRecord(const RsaKey &k);

// The key's private values: d, p, q, dp, dq, qinv, p + q, the lower half
// of (p - 1)(q - 1), lcm(p - 1, q - 1), and the Montgomery constants R mod
// p and R^2 mod p (and for q) of the exponentiation width that holds each
// prime.
void AddRsaKeySecrets(Secrets &s, const RsaKey &k);
// What one private operation of c into m derives: the CRT halves m1 = m mod
// p and m2 = m mod q, c mod p and c mod q, each also in the Montgomery form
// of the width that holds its modulus (any of them reveals a prime through a
// gcd with n).
void AddCrtSecrets(Secrets &s, const RsaKey &k, const Bytes &c, const Bytes &m);
// Both, and the deciphered m itself (also in Montgomery form mod n).
void AddRsaSecrets(Secrets &s, const RsaKey &k, const Bytes &c, const Bytes &m);

// A message below n and its encryption c = m^e mod n.
std::pair<Bytes, Bytes> MessageAndCipher(const RsaKey &k);
// x^e mod n through XQ_RSAEncrypt (x below n), significant bytes only.
Bytes RsaPublic(const RsaKey &k, const Bytes &x);

// ---------------------------------------------------------------- key blobs

struct BlobFormat {
    std::uint32_t length, record, saltLength, cipherOffset, cipherLength, checkOffset;
};
extern const BlobFormat kBlobFormats[5];

// The blobs each key gets in the rows: every format for the 1024-bit key,
// format 552 (the non-CRT operation, the deepest) for the 2048-bit key.
bool BlobRowFor(const RsaKey &k, const BlobFormat &f);

// The password-derived digests and the blob cipher and check-value keys
// with their schedules (docs/formats.md).
void AddPasswordSecrets(Secrets &s, const std::string &password, const Bytes &salt);
// The blob of format f holding the key, protected by `password`, built
// through the digest, cipher and MAC exports.
Bytes MakeBlob(const BlobFormat &f, const RsaKey &k, const std::string &password);
// The plain private record inside a blob of format f.
Bytes OpenBlob(const BlobFormat &f, const Bytes &blob, const std::string &password);
Bytes BlobSalt(const BlobFormat &f, const Bytes &blob);

// ---------------------------------------------------------------- the rows

std::vector<Row> DigestRows();
std::vector<Row> CipherRows();
std::vector<Row> MacRows();
std::vector<Row> RsaRows();
std::vector<Row> BlobRows();
std::vector<Row> RsaKeyGenRows();
std::vector<Row> Iso9796Rows();
std::vector<Row> SignRows();
std::vector<Row> SealRows();
std::vector<Row> OpenRows();
std::vector<Row> DsaRows();
std::vector<Row> DhRows();

}  // namespace xqtest

#endif  // XQ32_TESTS_STACKSCAN_ROWS_H
