#include "rsa_key_der.h"

#include <algorithm>
#include <array>
#include <vector>

#include "der.h"
#include "failure.h"
#include "pem.h"

namespace xqcli {

namespace {

// AlgorithmIdentifier { rsaEncryption (1.2.840.113549.1.1.1), NULL }, the
// one identifier PKCS #8 and SubjectPublicKeyInfo carry for an RSA key.
constexpr std::array<std::uint8_t, 15> kRsaEncryption = {
    0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};
constexpr std::size_t kOidOffset = 4, kOidLength = 9;

// Names for the identifiers a user is likely to meet in place of it.
struct KnownAlgorithm {
    std::string_view oid, name;
};
constexpr KnownAlgorithm kKnownAlgorithms[] = {
    {"1.2.840.113549.1.1.10", "RSASSA-PSS"}, {"1.2.840.10045.2.1", "EC"},
    {"1.2.840.10040.4.1", "DSA"},            {"1.2.840.113549.1.3.1", "DH"},
    {"1.3.101.110", "X25519"},               {"1.3.101.112", "Ed25519"},
    {"1.3.101.113", "Ed448"},
};

struct LabelledFormat {
    std::string_view label;
    RsaKeyFormat format;
};
constexpr LabelledFormat kLabels[] = {
    {"RSA PRIVATE KEY", RsaKeyFormat::kPkcs1Private},
    {"PRIVATE KEY", RsaKeyFormat::kPkcs8Private},
    {"RSA PUBLIC KEY", RsaKeyFormat::kPkcs1Public},
    {"PUBLIC KEY", RsaKeyFormat::kSubjectPublicKeyInfo},
};

// Room for every encoding of a key of up to 2048 bits (about 1.3 KB for the
// largest), reserved so that no secret is left in a reallocated buffer.
constexpr std::size_t kRoom = 4096;

constexpr const char *kEncrypted =
    "the key is encrypted under a password (PKCS #8 EncryptedPrivateKeyInfo); xq imports "
    "unencrypted keys only: decrypt it first (openssl pkey -in KEY -out PLAIN)";

SecretBytes Number(DerReader &in, std::string_view what) { return Significant(in.TakeUnsigned(what)); }

void ReadAlgorithm(DerReader &in) {
    DerReader algorithm = in.Enter(kDerSequence, "the algorithm identifier");
    const std::span<const std::uint8_t> oid = algorithm.Take(kDerOid, "the algorithm");
    const std::span<const std::uint8_t> rsa(kRsaEncryption.data() + kOidOffset, kOidLength);
    if (!std::equal(oid.begin(), oid.end(), rsa.begin(), rsa.end())) {
        const std::string dotted = DerOidText(oid);
        std::string named = dotted;
        for (const KnownAlgorithm &known : kKnownAlgorithms)
            if (known.oid == dotted) named = std::string(known.name) + " (" + dotted + ")";
        algorithm.Fail("the key's algorithm is " + named + ", not rsaEncryption (1.2.840.113549.1.1.1)");
    }
    if (algorithm.AtEnd())
        algorithm.Fail("the rsaEncryption algorithm identifier lacks its NULL parameters");
    if (!algorithm.Take(kDerNull, "the algorithm's parameters").empty())
        algorithm.Fail("the NULL parameters of the algorithm identifier have content");
    algorithm.ExpectEnd();
}

// The content of RSAPrivateKey.
void ReadPkcs1Private(DerReader &in, RsaKey &key) {
    const std::uint32_t version = in.TakeSmall("the RSAPrivateKey version");
    if (version == 1)
        in.Fail("the key has more than two primes (multi-prime RSA), and the key records hold two");
    if (version != 0) in.Fail("the RSAPrivateKey version is " + std::to_string(version) + ", not 0");
    key.isPrivate = true;
    key.n = Number(in, "the modulus");
    key.e = Number(in, "the public exponent");
    key.d = Number(in, "the private exponent");
    key.p = Number(in, "prime1");
    key.q = Number(in, "prime2");
    key.dp = Number(in, "exponent1");
    key.dq = Number(in, "exponent2");
    key.qinv = Number(in, "the coefficient");
    in.ExpectEnd();
}

// The content of RSAPublicKey.
void ReadPkcs1Public(DerReader &in, RsaKey &key) {
    key.n = Number(in, "the modulus");
    key.e = Number(in, "the public exponent");
    in.ExpectEnd();
}

// A SEQUENCE that fills `content` exactly, and the reader over its content.
DerReader Whole(std::span<const std::uint8_t> content, const std::string &source,
                const std::string &within, std::string_view what) {
    DerReader outer(content, source, within);
    DerReader inner = outer.Enter(kDerSequence, what);
    outer.ExpectEnd();
    return inner;
}

void ReadPkcs8(DerReader &in, RsaKey &key, const std::string &source) {
    const std::uint32_t version = in.TakeSmall("the PrivateKeyInfo version");
    if (version != 0)
        in.Fail("the PrivateKeyInfo version is " + std::to_string(version) +
                " (RFC 5958); xq reads version 0, as OpenSSL writes it");
    ReadAlgorithm(in);
    const std::span<const std::uint8_t> privateKey = in.Take(kDerOctetString, "the private key");
    if (!in.AtEnd() && in.PeekTag("the attributes") == kDerContext0) in.TakeAny("the attributes");
    in.ExpectEnd();
    DerReader rsa = Whole(privateKey, source, "the private key", "the RSAPrivateKey");
    ReadPkcs1Private(rsa, key);
}

void ReadSubjectPublicKeyInfo(DerReader &in, RsaKey &key, const std::string &source) {
    ReadAlgorithm(in);
    const std::span<const std::uint8_t> bits = in.Take(kDerBitString, "the public key");
    in.ExpectEnd();
    if (bits.empty()) in.Fail("the public key's BIT STRING is empty");
    if (bits[0] != 0) in.Fail("the public key's BIT STRING does not fill whole bytes");
    DerReader rsa = Whole(bits.subspan(1), source, "the public key", "the RSAPublicKey");
    ReadPkcs1Public(rsa, key);
}

// The format of a DER key told from its structure (the outer SEQUENCE's
// content in `key`): PrivateKeyInfo opens with its version and a SEQUENCE,
// RSAPrivateKey with its version (0, or 1 for more primes), RSAPublicKey
// with the modulus, which is never 0 or 1; SubjectPublicKeyInfo and
// EncryptedPrivateKeyInfo open with an algorithm identifier.
RsaKeyFormat Detect(DerReader key) {
    const std::uint8_t first = key.PeekTag("the key's first element");
    const std::span<const std::uint8_t> content = key.TakeAny("the key's first element");
    const std::uint8_t second = key.PeekTag("the key's second element");
    if (first == kDerInteger && second == kDerSequence) return RsaKeyFormat::kPkcs8Private;
    if (first == kDerInteger && second == kDerInteger)
        return content.size() == 1 && content[0] <= 1 ? RsaKeyFormat::kPkcs1Private
                                                       : RsaKeyFormat::kPkcs1Public;
    if (first == kDerSequence && second == kDerBitString) return RsaKeyFormat::kSubjectPublicKeyInfo;
    if (first == kDerSequence && second == kDerOctetString) key.Fail(kEncrypted);
    key.Fail("the data is no RSA key in DER (neither PKCS #1, PKCS #8 nor SubjectPublicKeyInfo)");
}

void Append(std::vector<std::uint8_t> &out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

SecretBytes Reserved() {
    SecretBytes bytes;
    bytes.value().reserve(kRoom);
    return bytes;
}

SecretBytes Sequence(const SecretBytes &content) {
    SecretBytes out = Reserved();
    DerPut(out.value(), kDerSequence, content.value());
    return out;
}

SecretBytes Pkcs1Private(const RsaKey &key) {
    SecretBytes content = Reserved();
    DerPutUnsigned(content.value(), {});  // version 0: two primes
    for (const SecretBytes *number : {&key.n, &key.e, &key.d, &key.p, &key.q, &key.dp, &key.dq, &key.qinv})
        DerPutUnsigned(content.value(), number->value());
    return Sequence(content);
}

SecretBytes Pkcs1Public(const RsaKey &key) {
    SecretBytes content = Reserved();
    DerPutUnsigned(content.value(), key.n.value());
    DerPutUnsigned(content.value(), key.e.value());
    return Sequence(content);
}

}  // namespace

RsaKey ParseRsaKey(std::span<const std::uint8_t> data, const std::string &source) {
    RsaKey key;
    if (LooksLikePem(data)) {
        const PemBlock block = ReadPem(data, source);
        if (block.label == "ENCRYPTED PRIVATE KEY") FailData(source + ": " + kEncrypted);
        const auto found = std::find_if(std::begin(kLabels), std::end(kLabels),
                                        [&](const LabelledFormat &l) { return l.label == block.label; });
        if (found == std::end(kLabels))
            FailData(source + ": the PEM label '" + block.label +
                     "' is no RSA key label (xq reads RSA PRIVATE KEY, PRIVATE KEY, RSA PUBLIC KEY "
                     "and PUBLIC KEY)");
        DerReader in = Whole(block.der.value(), source, "the key data", "the key");
        switch (found->format) {
        case RsaKeyFormat::kPkcs1Private: ReadPkcs1Private(in, key); break;
        case RsaKeyFormat::kPkcs8Private: ReadPkcs8(in, key, source); break;
        case RsaKeyFormat::kPkcs1Public: ReadPkcs1Public(in, key); break;
        case RsaKeyFormat::kSubjectPublicKeyInfo: ReadSubjectPublicKeyInfo(in, key, source); break;
        }
        return key;
    }
    if (data.empty()) FailData(source + ": the file is empty");
    if (data[0] != kDerSequence)
        FailData(source + ": the file is neither PEM (a '-----BEGIN' line) nor DER (a SEQUENCE)");
    DerReader in = Whole(data, source, "the key data", "the key");
    switch (Detect(in)) {
    case RsaKeyFormat::kPkcs1Private: ReadPkcs1Private(in, key); break;
    case RsaKeyFormat::kPkcs8Private: ReadPkcs8(in, key, source); break;
    case RsaKeyFormat::kPkcs1Public: ReadPkcs1Public(in, key); break;
    case RsaKeyFormat::kSubjectPublicKeyInfo: ReadSubjectPublicKeyInfo(in, key, source); break;
    }
    return key;
}

SecretBytes EncodeRsaKey(const RsaKey &key, RsaKeyFormat format) {
    switch (format) {
    case RsaKeyFormat::kPkcs1Private: return Pkcs1Private(key);
    case RsaKeyFormat::kPkcs1Public: return Pkcs1Public(key);
    case RsaKeyFormat::kPkcs8Private: {
        const SecretBytes rsa = Pkcs1Private(key);
        SecretBytes content = Reserved();
        DerPutUnsigned(content.value(), {});  // version 0
        Append(content.value(), kRsaEncryption);
        DerPut(content.value(), kDerOctetString, rsa.value());
        return Sequence(content);
    }
    case RsaKeyFormat::kSubjectPublicKeyInfo: {
        const SecretBytes rsa = Pkcs1Public(key);
        SecretBytes bits = Reserved();
        bits.value().push_back(0);  // no unused bits
        Append(bits.value(), rsa.value());
        SecretBytes content = Reserved();
        Append(content.value(), kRsaEncryption);
        DerPut(content.value(), kDerBitString, bits.value());
        return Sequence(content);
    }
    }
    return {};
}

std::string_view PemLabel(RsaKeyFormat format) {
    for (const LabelledFormat &l : kLabels)
        if (l.format == format) return l.label;
    return {};
}

}  // namespace xqcli
