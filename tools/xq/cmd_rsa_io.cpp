// xq rsa import / export: RSA keys between the key records and the formats
// other software uses (PKCS #1, PKCS #8, SubjectPublicKeyInfo; PEM or DER).
#include <xq32.h>

#include <algorithm>
#include <span>
#include <string>

#include "commands.h"
#include "failure.h"
#include "input.h"
#include "key_files.h"
#include "output.h"
#include "pem.h"
#include "rsa_key.h"
#include "rsa_key_der.h"
#include "secret.h"

namespace xqcli {

namespace {

// ---------------------------------------------------------------- records

enum class Part { kN, kE, kD, kP, kQ, kDp, kDq, kQinv };

struct FieldAt {
    Part part;
    std::uint32_t offset, width;
};

// The fields of each record (docs/formats.md); `bits` is at offset 0.
constexpr std::uint32_t kWide = 256, kHalf = 128;
constexpr FieldAt kPublic514[] = {{Part::kN, 2, kWide}, {Part::kE, 258, kWide}};
constexpr FieldAt kPrivate514[] = {{Part::kN, 2, kWide}, {Part::kD, 258, kWide}};
constexpr FieldAt kPrivate642[] = {{Part::kD, 2, kWide},
                                   {Part::kP, 258, kHalf},
                                   {Part::kQ, 386, kHalf},
                                   {Part::kQinv, 514, kHalf}};
constexpr FieldAt kPrivate644[] = {{Part::kP, 2, kHalf},
                                   {Part::kQ, 130, kHalf},
                                   {Part::kDp, 258, kHalf},
                                   {Part::kDq, 386, kHalf},
                                   {Part::kQinv, 514, kHalf}};
constexpr FieldAt kPrivate1154[] = {{Part::kN, 2, kWide},    {Part::kE, 258, kWide},
                                    {Part::kD, 514, kWide},  {Part::kP, 770, kHalf},
                                    {Part::kQ, 898, kHalf},  {Part::kQinv, 1026, kHalf}};
constexpr FieldAt kPrivate1410[] = {{Part::kN, 2, kWide},     {Part::kE, 258, kWide},
                                    {Part::kD, 514, kWide},   {Part::kP, 770, kHalf},
                                    {Part::kQ, 898, kHalf},   {Part::kDp, 1026, kHalf},
                                    {Part::kDq, 1154, kHalf}, {Part::kQinv, 1282, kHalf}};

struct PrivateLayout {
    std::uint32_t length;
    std::span<const FieldAt> fields;
};
constexpr PrivateLayout kPrivateLayouts[] = {
    {XQ_RSA_PRIVATE_KEY_514, kPrivate514},   {XQ_RSA_PRIVATE_KEY_642, kPrivate642},
    {XQ_RSA_PRIVATE_KEY_644, kPrivate644},   {XQ_RSA_PRIVATE_KEY_1154, kPrivate1154},
    {XQ_RSA_PRIVATE_KEY_1410, kPrivate1410},
};

consteval bool FieldsFitTheirRecords() {
    for (const PrivateLayout &layout : kPrivateLayouts) {
        std::uint32_t end = 2;  // after `bits`
        for (const FieldAt &field : layout.fields) {
            if (field.offset != end) return false;
            end += field.width;
        }
        // Layout 644 ends in two reserved bytes.
        if (end + (layout.length == XQ_RSA_PRIVATE_KEY_644 ? 2 : 0) != layout.length) return false;
    }
    return kPublic514[1].offset + kPublic514[1].width == XQ_RSA_PUBLIC_KEY_SIZE;
}
static_assert(FieldsFitTheirRecords());

std::span<const FieldAt> PrivateFields(std::uint32_t length) {
    for (const PrivateLayout &layout : kPrivateLayouts)
        if (layout.length == length) return layout.fields;
    return {};
}

SecretBytes &Member(RsaKey &key, Part part) {
    switch (part) {
    case Part::kN: return key.n;
    case Part::kE: return key.e;
    case Part::kD: return key.d;
    case Part::kP: return key.p;
    case Part::kQ: return key.q;
    case Part::kDp: return key.dp;
    case Part::kDq: return key.dq;
    case Part::kQinv: break;
    }
    return key.qinv;
}

std::string Named(const std::string &path) { return path == "-" ? "standard input" : path; }

std::string Bits(std::uint32_t bits) { return std::to_string(bits) + " bits"; }

// The record of `length` bytes holding the fields of `key`.
SecretBytes MakeRecord(RsaKey &key, std::uint32_t length, std::span<const FieldAt> fields,
                       const std::string &source) {
    const std::string layout = "layout " + std::to_string(length);
    const std::uint32_t pBits = BitLength(key.p), qBits = BitLength(key.q);
    for (const FieldAt &field : fields)
        if ((field.part == Part::kP || field.part == Part::kQ) && 8 * field.width < std::max(pBits, qBits))
            FailData(source + ": the primes are " + Bits(pBits) + " and " + Bits(qBits) +
                     " long, and " + layout + " holds primes of at most 1024 bits each (layout 514 "
                     "holds a private key as n and d only)");
    SecretBytes record(std::vector<std::uint8_t>(length, 0));
    const std::uint32_t bits = BitLength(key.n);
    record.value()[0] = static_cast<std::uint8_t>(bits >> 8);
    record.value()[1] = static_cast<std::uint8_t>(bits);
    for (const FieldAt &field : fields) {
        const SecretBytes &value = Member(key, field.part);
        // Every number of a checked key is below n, or below p or q, so it
        // fits once n and the primes do.
        if (value.size() > field.width)
            FailData(source + ": a number of the key is too long for " + layout);
        std::copy(value.value().begin(), value.value().end(),
                  record.value().begin() + field.offset + field.width - value.size());
    }
    return record;
}

// The key in a record: its fields read, what the layout leaves out
// recomputed, and the whole checked.
RsaKey ReadRecord(std::span<const std::uint8_t> record, std::span<const FieldAt> fields,
                  bool isPrivate, const std::string &source) {
    RsaKey key;
    key.isPrivate = isPrivate;
    for (const FieldAt &field : fields)
        Member(key, field.part) = Significant(record.subspan(field.offset, field.width));
    if (isPrivate) CompleteRsaKey(key, source);
    CheckRsaKey(key, source);
    return key;
}

}  // namespace

// ---------------------------------------------------------------- import

int RunRsaImport(const RsaImportOptions &o) {
    if (o.layout && PrivateFields(*o.layout).empty())
        FailUsage("--layout takes 514, 642, 644, 1154 or 1410");
    if (o.publicOnly && o.layout && *o.layout != XQ_RSA_PUBLIC_KEY_SIZE)
        FailUsage("--public writes the 514-byte public record; it takes no other --layout");
    OutputFile out(o.output, OutputKind::kKey, o.force);

    const std::string source = Named(o.input);
    const SecretBytes data = ReadWhole(o.input, 1 << 16, "a key file");
    RsaKey key = ParseRsaKey(data.value(), source);
    if (BitLength(key.n) > XQ_MAX_BITS)
        FailData(source + ": the modulus is " + Bits(BitLength(key.n)) +
                 " long, and the key records hold at most 2048 bits");
    CheckRsaKey(key, source);

    SecretBytes record;
    if (!key.isPrivate || o.publicOnly) {
        if (o.layout && *o.layout != XQ_RSA_PUBLIC_KEY_SIZE)
            FailData(source + " holds a public key, which only the 514-byte public record holds "
                              "(the default for a public key)");
        record = MakeRecord(key, XQ_RSA_PUBLIC_KEY_SIZE, kPublic514, source);
    } else {
        const std::uint32_t length = o.layout.value_or(XQ_RSA_PRIVATE_KEY_1410);
        record = MakeRecord(key, length, PrivateFields(length), source);
    }
    out.Write(record.value());
    out.Commit();
    return kExitOk;
}

// ---------------------------------------------------------------- export

int RunRsaExport(const RsaExportOptions &o) {
    OutputFile out(o.output, OutputKind::kKey, o.force);
    const RsaKeyFile file = ReadRsaKeyFile(o.input);
    const std::string source = Named(o.input);
    const std::span<const std::uint8_t> bytes = file.bytes.value();

    RsaKey key;
    if (file.form == KeyForm::kBlob) {
        // Blobs 1192 and 1448 keep bits, n and e in plain after their magic.
        const bool plainPublic =
            file.layout == XQ_RSA_PRIVATE_KEY_1154 || file.layout == XQ_RSA_PRIVATE_KEY_1410;
        if (!o.publicOnly || !plainPublic)
            FailData(source + " is a password-protected key blob, whose private fields xq does not "
                              "export: export the plain record it was made from (the public key "
                              "of a 1192 or 1448-byte blob exports with --public)");
        key = ReadRecord(bytes.subspan(XQ_RSA_KEY_BLOB_MAGIC_LEN), kPublic514, false, source);
    } else if (file.layout == XQ_RSA_PUBLIC_KEY_SIZE) {
        if (!o.publicOnly)
            FailData(source + " is a 514-byte record: n with e (a public key) or with d (a "
                              "private key without its primes, which no private key format "
                              "carries); add --public to export the public key it holds");
        key = ReadRecord(bytes, kPublic514, false, source);
    } else {
        key = ReadRecord(bytes, PrivateFields(file.layout), true, source);
    }
    if (o.publicOnly) key.isPrivate = false;

    const RsaKeyFormat format =
        key.isPrivate ? (o.pkcs1 ? RsaKeyFormat::kPkcs1Private : RsaKeyFormat::kPkcs8Private)
                      : (o.pkcs1 ? RsaKeyFormat::kPkcs1Public : RsaKeyFormat::kSubjectPublicKeyInfo);
    const SecretBytes der = EncodeRsaKey(key, format);
    if (o.der)
        out.Write(der.value());
    else
        out.Write(WritePem(PemLabel(format), der.value()).value());
    out.Commit();
    return kExitOk;
}

}  // namespace xqcli
