// xq dsa params / keygen / sign / verify: DSA (FIPS 186) on the library's
// raw records, 768-byte parameters and 1024-byte keys.
#include <xq32.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "commands.h"
#include "dsa_der.h"
#include "failure.h"
#include "input.h"
#include "output.h"
#include "progress.h"
#include "public_number.h"
#include "random_seed.h"
#include "records.h"
#include "secret.h"
#include "status_text.h"

namespace xqcli {

namespace {

using Digest = std::array<std::uint8_t, 20>;

std::string Shown(const std::string &path) { return path == "-" ? "standard input" : path; }

// The domain (p, q, g) at the start of a parameter or key record, put
// through the library's loader: the lengths of p and q, and g neither 0, 1
// nor p - 1 modulo p.
void CheckDomain(const std::uint8_t *record, const std::string &path) {
    const auto &domain = *reinterpret_cast<const DsaParams *>(record);
    DsaParams loaded;
    const std::uint32_t status = XQ_DSAParamsLoad(&loaded, domain.p, sizeof domain.p, domain.q,
                                                  sizeof domain.q, domain.g, sizeof domain.g);
    if (status != XQ_OK) FailData(Shown(path) + " holds no usable DSA parameters: " + StatusText(status));
}

// The representative of a message: its SHA-1 digest (FIPS 186-2), 20 bytes
// whatever the length of q, as OpenSSL's DSA_do_sign takes it.
Digest Representative(const std::string &path) {
    InputFile in(path);
    XQ_DigestContext context;
    std::uint32_t status = XQ_DigestInit(&context, XQ_DIGEST_SHA1);
    if (status == XQ_OK)
        status = Stream(in, [&](const std::uint8_t *data, std::uint32_t length) {
            return XQ_DigestUpdate(&context, data, length);
        });
    Digest digest{};
    std::uint32_t length = 0;
    if (status == XQ_OK) status = XQ_DigestFinal(&context, digest.data(), &length);
    if (status != XQ_OK) FailStatus("hashing " + in.DisplayName(), status);
    return digest;
}

int CheckParams(const std::string &path) {
    const SecretBytes bytes = ReadRecord(path, XQ_DSA_PARAMS_SIZE, "a DSA parameter file");
    const DsaParams &params = As<DsaParams>(bytes);
    CheckDomain(bytes.data(), path);
    const Number p = NumberFrom(params.p), q = NumberFrom(params.q), g = NumberFrom(params.g);
    // The loader takes a g at or above p of no more bits than p; FIPS 186
    // wants 1 < g < p.
    if (Compare(g, p) >= 0) FailData("g is not below p");
    SeededRandom random;
    if (!IsProbablePrime(p, random, kCheckRounds)) FailData("p is not prime");
    if (!IsProbablePrime(q, random, kCheckRounds)) FailData("q is not prime");
    // g^q = 1 with g != 1 and q prime: g has order q, so q divides p - 1.
    if (Compare(ModExp(g, q, p), SmallNumber(1)) != 0)
        FailData("g does not generate a subgroup of order q (g^q mod p is not 1)");
    std::printf("p: %u-bit probable prime\nq: %u-bit probable prime, divides p - 1\n"
                "g: generates the subgroup of order q\nParameters OK\n",
                BitLength(p), BitLength(q));
    return kExitOk;
}

}  // namespace

int RunDsaParams(const DsaParamsOptions &o) {
    if (!o.check.empty()) return CheckParams(o.check);
    if (!o.bits) FailUsage("give the length of p with --bits (or check a file with --check)");
    if (o.output.empty()) FailUsage("name the parameter file with -o");
    const std::uint32_t bits = *o.bits;
    if (bits % 64 != 0) FailUsage("--bits must be a multiple of 64");
    // As OpenSSL chooses: 160 bits below 2048, 256 from there.
    const std::uint32_t qBits = o.qBits.value_or(bits >= 2048 ? 256 : 160);
    if (qBits > 4 * bits / 5)
        FailUsage("--qbits must be at most four fifths of --bits (" + std::to_string(4 * bits / 5) +
                  ")");
    const std::uint32_t method = o.method.value_or(bits <= 1024 && qBits == 160 ? 1 : 2);
    if (method == 1 && (bits > 1024 || qBits != 160))
        FailUsage("method 1 makes p of at most 1024 bits and q of 160 bits; use --method 2");

    OutputFile out(o.output);
    SeededRandom random;
    DsaParams params{};
    std::uint32_t status;
    {
        Spinner spinner({o.output});
        status = XQ_DSAParamsGen(&method, random.context(), spinner.callback(), spinner.argument(),
                                 bits, qBits, &params);
    }
    if (status != XQ_OK) FailStatus("generating the parameters", status);
    out.Write(std::span(reinterpret_cast<const std::uint8_t *>(&params), sizeof params));
    out.Commit();
    return kExitOk;
}

int RunDsaKeygen(const KeyPairOptions &o) {
    if (o.output == o.publicOutput) FailUsage("-o and --pub name the same file");
    const SecretBytes params = ReadRecord(o.params, XQ_DSA_PARAMS_SIZE, "a DSA parameter file");
    CheckDomain(params.data(), o.params);
    OutputFile privateOut(o.output, OutputKind::kKey, o.force);
    OutputFile publicOut(o.publicOutput);
    SeededRandom random;
    SecretBytes privateKey{std::vector<std::uint8_t>(XQ_DSA_PRIVATE_KEY_SIZE)};
    DsaPublicKey publicKey{};
    const std::uint32_t status =
        XQ_DSAKeyGen(&As<DsaParams>(params), random.context(), &publicKey,
                     reinterpret_cast<DsaPrivateKey *>(privateKey.data()));
    if (status != XQ_OK) FailStatus("generating the key", status);
    privateOut.Write(privateKey.value());
    publicOut.Write(std::span(reinterpret_cast<const std::uint8_t *>(&publicKey), sizeof publicKey));
    publicOut.Commit();
    privateOut.Commit();
    return kExitOk;
}

int RunDsaSign(const DsaSignOptions &o) {
    const SecretBytes key = ReadRecord(o.keyFile, XQ_DSA_PRIVATE_KEY_SIZE, "a DSA private key");
    CheckDomain(key.data(), o.keyFile);
    OutputFile out(o.output);
    const Digest m = Representative(o.input);
    SeededRandom random;
    DsaSignature signature{};
    const std::uint32_t status = XQ_DSASign(&signature, random.context(), m.data(), sizeof m,
                                            &As<DsaPrivateKey>(key));
    if (status != XQ_OK) FailStatus("signing", status);
    if (o.der) out.Write(DsaSignatureToDer(signature));
    else out.Write(std::span(reinterpret_cast<const std::uint8_t *>(&signature), sizeof signature));
    out.Commit();
    return kExitOk;
}

int RunDsaVerify(const DsaSignOptions &o) {
    if (o.signature == "-" && o.input == "-")
        FailUsage("the signature and the message cannot both come from standard input");
    const SecretBytes key = ReadRecord(o.keyFile, XQ_DSA_PUBLIC_KEY_SIZE, "a DSA public key");
    CheckDomain(key.data(), o.keyFile);
    DsaSignature signature{};
    if (o.der) {
        const SecretBytes der = ReadWhole(o.signature, 1024, "a DER DSA signature");
        signature = DsaSignatureFromDer(der.value(), Shown(o.signature));
    } else {
        const SecretBytes raw = ReadRecord(o.signature, XQ_DSA_SIGNATURE_SIZE,
                                           "a DSA signature (--der for DER)");
        std::memcpy(&signature, raw.data(), sizeof signature);
    }
    const Digest m = Representative(o.input);
    const std::uint32_t status = XQ_DSAVerify(&signature, m.data(), sizeof m, &As<DsaPublicKey>(key));
    if (status != XQ_OK) FailData(StatusText(status));
    std::puts("Verified OK");
    return kExitOk;
}

}  // namespace xqcli
