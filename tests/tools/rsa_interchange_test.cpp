// xq rsa import and export: OpenSSL's keys into every record layout and
// back, checked against OpenSSL's own encodings, raw RSA results and key
// checks; malformed key files refused with a sentence and nothing written.
// The key arithmetic and the encodings are also called directly, on Windows
// too (32-bit), with a key small enough to check by hand.
#include <gtest/gtest.h>

#include <string>

#include "failure.h"
#include "rsa_key.h"
#include "rsa_key_der.h"

namespace {

xqcli::SecretBytes Small(std::uint32_t value) {
    std::vector<std::uint8_t> bytes;
    for (; value != 0; value >>= 8) bytes.insert(bytes.begin(), static_cast<std::uint8_t>(value));
    return xqcli::SecretBytes(std::move(bytes));
}

std::uint32_t Value(const xqcli::SecretBytes &bytes) {
    std::uint32_t value = 0;
    for (const std::uint8_t b : bytes.value()) value = value << 8 | b;
    return value;
}

// p = 61, q = 53: n = 3233, lambda = lcm(60, 52) = 780 (the moduli of the
// Chinese remainder step share the factor 4), e = 17, d = 17^-1 mod 780 =
// 413, exponent1 = 413 mod 60 = 53, exponent2 = 413 mod 52 = 49,
// coefficient = 53^-1 mod 61 = 38.
TEST(RsaKeyArithmetic, RecomputesWhatTheLayoutsLeaveOut) {
    const std::uint32_t full[] = {3233, 17, 413, 61, 53, 53, 49, 38};
    const auto parts = [](xqcli::RsaKey &key) {
        return std::vector<xqcli::SecretBytes *>{&key.n, &key.e, &key.d, &key.p, &key.q, &key.dp, &key.dq, &key.qinv};
    };
    // Layout 644 keeps p, q, exponent1, exponent2, coefficient; 642 keeps d,
    // p, q, coefficient; 1154 all but exponent1 and exponent2.
    const std::vector<std::vector<int>> kept = {{3, 4, 5, 6, 7}, {2, 3, 4, 7}, {0, 1, 2, 3, 4, 7}};
    for (const std::vector<int> &fields : kept) {
        xqcli::RsaKey key;
        key.isPrivate = true;
        for (const int i : fields) *parts(key)[i] = Small(full[i]);
        xqcli::CompleteRsaKey(key, "key");
        xqcli::CheckRsaKey(key, "key");
        for (int i = 0; i < 8; ++i) EXPECT_EQ(Value(*parts(key)[i]), full[i]) << i;
    }
    // RSAPrivateKey (RFC 8017, A.1.2) of the key, encoded by hand.
    xqcli::RsaKey key;
    key.isPrivate = true;
    for (int i = 0; i < 8; ++i) *parts(key)[i] = Small(full[i]);
    const std::vector<std::uint8_t> der = {0x30, 0x1d, 0x02, 0x01, 0x00, 0x02, 0x02, 0x0c, 0xa1, 0x02,
                                           0x01, 0x11, 0x02, 0x02, 0x01, 0x9d, 0x02, 0x01, 0x3d, 0x02,
                                           0x01, 0x35, 0x02, 0x01, 0x35, 0x02, 0x01, 0x31, 0x02, 0x01, 0x26};
    EXPECT_EQ(xqcli::EncodeRsaKey(key, xqcli::RsaKeyFormat::kPkcs1Private).value(), der);
    xqcli::RsaKey back = xqcli::ParseRsaKey(der, "key");
    EXPECT_TRUE(back.isPrivate);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Value(*parts(back)[i]), full[i]) << i;

    // exponent1 and exponent2 of different parity have no common d.
    xqcli::RsaKey odd;
    odd.isPrivate = true;
    for (const int i : kept[0]) *parts(odd)[i] = Small(full[i]);
    odd.dp = Small(54);
    try {
        xqcli::CompleteRsaKey(odd, "key");
        ADD_FAILURE() << "no failure";
    } catch (const xqcli::Failure &failure) {
        EXPECT_EQ(failure.exitCode(), 1);
        EXPECT_STREQ(failure.what(),
                     "key: the key's numbers do not agree: no private exponent gives both exponent1 and exponent2");
    }
}

}  // namespace

#if defined(XQ_HAVE_OPENSSL) && !defined(_WIN32)

#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <sys/stat.h>

#include <algorithm>

#include "rsa/rsa_records.h"
#include "tools/tool_support.h"

namespace {

using xqtest::Bytes;

// ---------------------------------------------------------------- OpenSSL

using Pkey = std::shared_ptr<EVP_PKEY>;
using Bn = std::unique_ptr<BIGNUM, decltype(&BN_clear_free)>;

Bn NewBn() { return Bn(BN_new(), BN_clear_free); }

// `key` as OpenSSL encodes it: output "PEM" or "DER", structure
// "PrivateKeyInfo", "type-specific" (PKCS #1) or "SubjectPublicKeyInfo".
std::string Encode(const Pkey &key, bool privateKey, const char *output, const char *structure) {
    std::unique_ptr<OSSL_ENCODER_CTX, decltype(&OSSL_ENCODER_CTX_free)> ctx(
        OSSL_ENCODER_CTX_new_for_pkey(key.get(), privateKey ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                                      output, structure, nullptr),
        OSSL_ENCODER_CTX_free);
    unsigned char *data = nullptr;
    std::size_t length = 0;
    if (!ctx || OSSL_ENCODER_to_data(ctx.get(), &data, &length) != 1) return {};
    std::string encoded(reinterpret_cast<char *>(data), length);
    OPENSSL_clear_free(data, length);
    return encoded;
}

// A key file of any format OpenSSL reads; null when it reads none.
Pkey Decode(const std::string &data, bool privateKey) {
    EVP_PKEY *key = nullptr;
    std::unique_ptr<OSSL_DECODER_CTX, decltype(&OSSL_DECODER_CTX_free)> ctx(
        OSSL_DECODER_CTX_new_for_pkey(&key, nullptr, nullptr, "RSA",
                                      privateKey ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, nullptr,
                                      nullptr),
        OSSL_DECODER_CTX_free);
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    std::size_t length = data.size();
    if (!ctx || OSSL_DECODER_from_data(ctx.get(), &bytes, &length) != 1 || length != 0) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return Pkey(key, EVP_PKEY_free);
}

// RSA_check_key on the key: primes, n = pq, d e = 1 mod lcm, CRT values.
bool OpensslChecks(const Pkey &key) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
    return ctx && EVP_PKEY_check(ctx.get()) == 1;
}

Bn Param(const Pkey &key, const char *name) {
    BIGNUM *bn = nullptr;
    EVP_PKEY_get_bn_param(key.get(), name, &bn);
    return Bn(bn, BN_clear_free);
}

// d modulo lcm(p - 1, q - 1): the private exponent as a key without d
// (layout 644) recomputes it.
Bn ReducedD(const Pkey &key) {
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
    Bn p1 = Param(key, OSSL_PKEY_PARAM_RSA_FACTOR1), q1 = Param(key, OSSL_PKEY_PARAM_RSA_FACTOR2);
    Bn g = NewBn(), lambda = NewBn(), d = NewBn();
    BN_sub_word(p1.get(), 1);
    BN_sub_word(q1.get(), 1);
    BN_gcd(g.get(), p1.get(), q1.get(), ctx.get());
    BN_mul(lambda.get(), p1.get(), q1.get(), ctx.get());
    BN_div(lambda.get(), nullptr, lambda.get(), g.get(), ctx.get());
    BN_nnmod(d.get(), Param(key, OSSL_PKEY_PARAM_RSA_D).get(), lambda.get(), ctx.get());
    return d;
}

// The same RSA key: every number equal, d up to lcm(p - 1, q - 1).
void ExpectSameKey(const Pkey &actual, const Pkey &expected, bool privateKey) {
    ASSERT_TRUE(actual);
    std::vector<const char *> names = {OSSL_PKEY_PARAM_RSA_N, OSSL_PKEY_PARAM_RSA_E};
    if (privateKey)
        names.insert(names.end(), {OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2,
                                   OSSL_PKEY_PARAM_RSA_EXPONENT1, OSSL_PKEY_PARAM_RSA_EXPONENT2,
                                   OSSL_PKEY_PARAM_RSA_COEFFICIENT1});
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const Bn a = Param(actual, name), b = Param(expected, name);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(BN_cmp(a.get(), b.get()), 0);
    }
    if (privateKey) {
        EXPECT_EQ(BN_cmp(ReducedD(actual).get(), ReducedD(expected).get()), 0);
        EXPECT_TRUE(OpensslChecks(actual));
    }
}

// ---------------------------------------------------------------- DER by hand

std::string Der(std::uint8_t tag, const std::string &content) {
    std::string out(1, static_cast<char>(tag));
    const std::size_t n = content.size();
    if (n < 0x80) {
        out += static_cast<char>(n);
    } else if (n < 0x100) {
        out += "\x81", out += static_cast<char>(n);
    } else {
        out += "\x82", out += static_cast<char>(n >> 8), out += static_cast<char>(n);
    }
    return out + content;
}
std::string Seq(const std::string &content) { return Der(0x30, content); }
std::string Int(const Bn &value) {
    std::string bytes(static_cast<std::size_t>(BN_num_bytes(value.get())), '\0');
    BN_bn2bin(value.get(), reinterpret_cast<unsigned char *>(bytes.data()));
    if (bytes.empty() || (bytes[0] & 0x80)) bytes.insert(0, 1, '\0');
    return Der(0x02, bytes);
}
std::string Int(unsigned long value) {
    Bn bn = NewBn();
    BN_set_word(bn.get(), value);
    return Int(bn);
}

// RSAPrivateKey version 0 from the numbers named n, e, d, p, q, dp, dq, qinv.
std::string Pkcs1Private(const std::vector<const Bn *> &numbers) {
    std::string content = Int(0);
    for (const Bn *number : numbers) content += Int(*number);
    return Seq(content);
}

std::string Pem(const std::string &label, const std::string &der) {
    std::unique_ptr<BIO, decltype(&BIO_free_all)> b64(BIO_new(BIO_f_base64()), BIO_free_all);
    BIO *mem = BIO_new(BIO_s_mem());
    BIO_push(b64.get(), mem);
    BIO_write(b64.get(), der.data(), static_cast<int>(der.size()));
    (void)BIO_flush(b64.get());
    char *text = nullptr;
    const long length = BIO_get_mem_data(mem, &text);
    return "-----BEGIN " + label + "-----\n" + std::string(text, static_cast<std::size_t>(length)) +
           "-----END " + label + "-----\n";
}

// `text` with the first `count` occurrences of `from` replaced by `to`.
std::string Replaced(std::string text, const std::string &from, const std::string &to, int count = 1) {
    std::size_t at = 0;
    for (int i = 0; i < count && (at = text.find(from, at)) != std::string::npos; ++i, at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// ---------------------------------------------------------------- fixture

constexpr std::uint32_t kLayouts[] = {514, 642, 644, 1154, 1410};

class RsaInterchangeTool : public xqtest::ToolTest {
protected:
    void SetUp() override {
        xqtest::ToolTest::SetUp();
        key_ = xqtest::GenerateRsaRecords(512);
    }
    void WriteBytes(const std::string &name, const Bytes &data) const {
        Write(name, std::string(data.begin(), data.end()));
    }
    Bytes ReadBytes(const std::string &name) const {
        const std::string s = Read(name);
        return Bytes(s.begin(), s.end());
    }
    const Bytes &Record(std::uint32_t layout) const {
        switch (layout) {
        case 514: return key_.priv514;
        case 642: return key_.priv642;
        case 644: return key_.priv644;
        case 1154: return key_.priv1154;
        default: return key_.priv1410;
        }
    }
    unsigned Mode(const std::string &name) const {
        struct stat st {};
        return stat(Path(name).c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }

    xqtest::RsaRecords key_;
};

// ---------------------------------------------------------------- import

TEST_F(RsaInterchangeTool, ImportsEveryPrivateFormatIntoEveryLayout) {
    const std::pair<const char *, std::string> files[] = {
        {"PKCS #8 PEM", Encode(key_.pkey, true, "PEM", "PrivateKeyInfo")},
        {"PKCS #8 DER", Encode(key_.pkey, true, "DER", "PrivateKeyInfo")},
        {"PKCS #1 PEM", Encode(key_.pkey, true, "PEM", "type-specific")},
        {"PKCS #1 DER", Encode(key_.pkey, true, "DER", "type-specific")},
    };
    for (const auto &[name, file] : files) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(file.empty());
        Write("key", file);
        for (const std::uint32_t layout : kLayouts) {
            SCOPED_TRACE(layout);
            const std::string out = "rec" + std::to_string(layout);
            std::remove(Path(out).c_str());
            const xqtest::ToolRun run = Xq("rsa import key --layout " + std::to_string(layout) + " -o " + out);
            ASSERT_EQ(run.exit, 0) << run.err;
            EXPECT_EQ(ReadBytes(out), Record(layout));
            EXPECT_EQ(Mode(out), 0600u);
        }
        std::remove(Path("rec").c_str());
        ASSERT_EQ(Xq("rsa import - -o rec < key").exit, 0);  // the default layout, from standard input
        EXPECT_EQ(ReadBytes("rec"), key_.priv1410);
        std::remove(Path("rec").c_str());
        ASSERT_EQ(Xq("rsa import key --public -o rec").exit, 0);
        EXPECT_EQ(ReadBytes("rec"), key_.pub);
    }
    // Raw RSA with every imported record equals OpenSSL's on the same key.
    WriteBytes("in", key_.RandomBelowModulus());
    const Bytes expected = key_.OpenSslPrivate(ReadBytes("in"));
    for (const std::uint32_t layout : kLayouts) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(Xq("rsa private -k rec" + std::to_string(layout) + " in -o out").exit, 0);
        EXPECT_EQ(ReadBytes("out"), expected);
    }
    ASSERT_EQ(Xq("rsa public -k rec in -o out").exit, 0);
    EXPECT_EQ(ReadBytes("out"), key_.OpenSslPublic(ReadBytes("in")));
}

TEST_F(RsaInterchangeTool, ImportsEveryPublicFormatAsThePublicRecord) {
    const std::pair<const char *, std::string> files[] = {
        {"SubjectPublicKeyInfo PEM", Encode(key_.pkey, false, "PEM", "SubjectPublicKeyInfo")},
        {"SubjectPublicKeyInfo DER", Encode(key_.pkey, false, "DER", "SubjectPublicKeyInfo")},
        {"PKCS #1 PEM", Encode(key_.pkey, false, "PEM", "type-specific")},
        {"PKCS #1 DER", Encode(key_.pkey, false, "DER", "type-specific")},
    };
    for (const auto &[name, file] : files) {
        SCOPED_TRACE(name);
        Write("pub", file);
        std::remove(Path("rec").c_str());
        ASSERT_EQ(Xq("rsa import pub -o rec").exit, 0);
        EXPECT_EQ(ReadBytes("rec"), key_.pub);
        // A public key fits only the public record.
        const xqtest::ToolRun run = Xq("rsa import pub --layout 1410 -o other");
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find("holds a public key"), std::string::npos) << run.err;
        EXPECT_FALSE(Exists("other"));
    }
    WriteBytes("in", key_.RandomBelowModulus());
    ASSERT_EQ(Xq("rsa public -k rec in -o out").exit, 0);
    EXPECT_EQ(ReadBytes("out"), key_.OpenSslPublic(ReadBytes("in")));
}

// The files the openssl command writes, and layout 644 of a 2048-bit key
// (which keeps neither n, e nor d) back to the same file.
TEST_F(RsaInterchangeTool, OpensslCommandFilesRoundTrip) {
    ASSERT_EQ(Shell("openssl genrsa -out key.pem 1024").exit, 0);
    ASSERT_EQ(Shell("openssl rsa -in key.pem -traditional -out key1.pem").exit, 0);
    ASSERT_EQ(Shell("openssl pkcs8 -topk8 -nocrypt -in key.pem -outform DER -out key.der").exit, 0);
    ASSERT_EQ(Shell("openssl rsa -in key.pem -traditional -outform DER -out key1.der").exit, 0);
    ASSERT_EQ(Shell("openssl rsa -in key.pem -pubout -out pub.pem").exit, 0);
    ASSERT_EQ(Xq("rsa import key.pem -o a").exit, 0);
    ASSERT_EQ(Xq("rsa import key1.pem -o b").exit, 0);
    ASSERT_EQ(Xq("rsa import key.der -o c").exit, 0);
    ASSERT_EQ(Xq("rsa import key1.der -o d").exit, 0);
    ASSERT_EQ(Xq("rsa import pub.pem -o p").exit, 0);
    EXPECT_EQ(Read("a"), Read("b"));
    EXPECT_EQ(Read("a"), Read("c"));
    EXPECT_EQ(Read("a"), Read("d"));
    EXPECT_EQ(Read("p"), Read("a").substr(0, 514));
    EXPECT_EQ(Xq("rsa export a").out, Read("key.pem"));
    EXPECT_EQ(Xq("rsa export a --pkcs1").out, Read("key1.pem"));
    EXPECT_EQ(Xq("rsa export a --der").out, Read("key.der"));
    EXPECT_EQ(Xq("rsa export a --der --pkcs1").out, Read("key1.der"));
    EXPECT_EQ(Xq("rsa export p --public").out, Read("pub.pem"));

    const Pkey big(xqtest::GenerateRsaKey(2048, 65537), EVP_PKEY_free);
    Write("big.pem", Encode(big, true, "PEM", "PrivateKeyInfo"));
    ASSERT_EQ(Xq("rsa import big.pem --layout 644 -o big").exit, 0);
    ExpectSameKey(Decode(Xq("rsa export big").out, true), big, true);
}

// ---------------------------------------------------------------- export

TEST_F(RsaInterchangeTool, ExportsEveryLayoutAsTheSameKey) {
    struct Format {
        std::string options;
        bool privateKey;
        const char *output, *structure;
    };
    const Format formats[] = {
        {"", true, "PEM", "PrivateKeyInfo"},
        {"--der", true, "DER", "PrivateKeyInfo"},
        {"--pkcs1 --pem", true, "PEM", "type-specific"},
        {"--pkcs1 --der", true, "DER", "type-specific"},
        {"--public", false, "PEM", "SubjectPublicKeyInfo"},
        {"--public --der", false, "DER", "SubjectPublicKeyInfo"},
        {"--public --pkcs1", false, "PEM", "type-specific"},
    };
    for (const std::uint32_t layout : {642u, 644u, 1154u, 1410u}) {
        SCOPED_TRACE(layout);
        WriteBytes("rec", Record(layout));
        for (const Format &f : formats) {
            SCOPED_TRACE(f.options);
            const xqtest::ToolRun run = Xq("rsa export rec " + f.options);
            ASSERT_EQ(run.exit, 0) << run.err;
            ExpectSameKey(Decode(run.out, f.privateKey), key_.pkey, f.privateKey);
            // Where the record keeps d, the bytes are OpenSSL's own.
            if (layout != 644 || !f.privateKey)
                EXPECT_EQ(run.out, Encode(key_.pkey, f.privateKey, f.output, f.structure));
        }
    }
    WriteBytes("pub", key_.pub);
    EXPECT_EQ(Xq("rsa export pub --public").out, Encode(key_.pkey, false, "PEM", "SubjectPublicKeyInfo"));
    EXPECT_EQ(Xq("rsa export pub --public --pkcs1 --der").out, Encode(key_.pkey, false, "DER", "type-specific"));
    // The public key of a blob that keeps n and e in plain needs no password.
    for (const std::uint32_t length : {1192u, 1448u}) {
        WriteBytes("blob", xqtest::MakeBlob(key_, length, "pw"));
        EXPECT_EQ(Xq("rsa export blob --public").out, Encode(key_.pkey, false, "PEM", "SubjectPublicKeyInfo"));
    }
}

// Keys of 'xq rsa keygen' (p < q, d modulo lcm) in every layout that has
// primes: the exported key passes 'openssl rsa -check', gives the raw
// results of the record under 'openssl pkeyutl', and imports back to the
// same record.
TEST_F(RsaInterchangeTool, KeygenKeysPassOpensslAndComeBackUnchanged) {
    for (const std::uint32_t layout : {642u, 644u, 1154u, 1410u}) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(Xq("rsa keygen --bits 512 --force --layout " + std::to_string(layout) + " -o rec --pub pub").exit, 0);
        ASSERT_EQ(Xq("rsa export rec --force -o key.pem").exit, 0);
        const xqtest::ToolRun check = Shell("openssl rsa -check -noout -in key.pem");
        EXPECT_EQ(check.out, "RSA key ok\n") << check.err;
        Write("in", std::string(63, '\x5a') + "\x01");
        ASSERT_EQ(Shell("openssl pkeyutl -decrypt -inkey key.pem -pkeyopt rsa_padding_mode:none -in in -out expected").exit, 0);
        ASSERT_EQ(Xq("rsa private -k rec in -o out").exit, 0);
        EXPECT_EQ(Read("out"), Read("expected"));
        ASSERT_EQ(Xq("rsa import key.pem --force --layout " + std::to_string(layout) + " -o back").exit, 0);
        EXPECT_EQ(Read("back"), Read("rec"));
        ASSERT_EQ(Xq("rsa export rec --public --force -o pub.pem").exit, 0);
        ASSERT_EQ(Xq("rsa import pub.pem --force -o pubback").exit, 0);
        EXPECT_EQ(Read("pubback"), Read("pub"));
    }
}

TEST_F(RsaInterchangeTool, ExportRefusesWhatItCannotWrite) {
    struct Case {
        std::string name;
        Bytes file;
        std::string options, message;
    };
    Bytes zeros642(642, 0), bad644 = key_.priv644, badCoefficient = key_.priv1410;
    bad644[258 + 127] ^= 1;          // exponent1 of another parity than exponent2
    badCoefficient[1282 + 127] ^= 1;  // coefficient
    const Case cases[] = {
        {"private 514", key_.priv514, "",
         "rec is a 514-byte record: n with e (a public key) or with d (a private key without its "
         "primes, which no private key format carries); add --public to export the public key it holds."},
        {"blob", xqtest::MakeBlob(key_, 1448, "pw"), "",
         "is a password-protected key blob, whose private fields xq does not export"},
        {"blob without e", xqtest::MakeBlob(key_, 682, "pw"), "--public",
         "is a password-protected key blob"},
        {"empty 642", zeros642, "", "rec: the key's numbers do not agree: a prime is below 3."},
        {"644 with a wrong exponent1", bad644, "",
         "rec: the key's numbers do not agree: no private exponent gives both exponent1 and exponent2."},
        {"1410 with a wrong coefficient", badCoefficient, "",
         "rec: the key's numbers do not agree: the coefficient is not q^-1 mod p."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("rec", c.file);
        const xqtest::ToolRun run = Xq("rsa export rec " + c.options + " -o out");
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.err.starts_with("xq rsa export: ")) << run.err;
        EXPECT_FALSE(Exists("out"));
    }
    WriteBytes("rec", key_.priv1410);
    EXPECT_EQ(Xq("rsa export rec --pem --der").exit, 2);
    Write("out", "old");
    const xqtest::ToolRun kept = Xq("rsa export rec -o out");
    EXPECT_EQ(kept.exit, 2);
    EXPECT_EQ(kept.err, "xq rsa export: out exists; add --force to replace it.\n");
    EXPECT_EQ(Read("out"), "old");
}

// ---------------------------------------------------------------- malformed

TEST_F(RsaInterchangeTool, ImportRefusesMalformedFilesAndWritesNothing) {
    const auto number = [this](const char *name) { return Param(key_.pkey, name); };
    const Bn n = number(OSSL_PKEY_PARAM_RSA_N), e = number(OSSL_PKEY_PARAM_RSA_E),
             d = number(OSSL_PKEY_PARAM_RSA_D), p = number(OSSL_PKEY_PARAM_RSA_FACTOR1),
             q = number(OSSL_PKEY_PARAM_RSA_FACTOR2), dp = number(OSSL_PKEY_PARAM_RSA_EXPONENT1),
             dq = number(OSSL_PKEY_PARAM_RSA_EXPONENT2), qinv = number(OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
    const std::string pkcs1 = Pkcs1Private({&n, &e, &d, &p, &q, &dp, &dq, &qinv});
    ASSERT_EQ(pkcs1, Encode(key_.pkey, true, "DER", "type-specific"));
    const std::string rsaPublic = Seq(Int(n) + Int(e));
    const std::string rsaAlgorithm = Seq(Der(0x06, "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01") + std::string("\x05\x00", 2));
    const auto spki = [&](const std::string &algorithm) {
        return Seq(algorithm + Der(0x03, std::string(1, '\0') + rsaPublic));
    };
    const std::string pkcs8 = Encode(key_.pkey, true, "DER", "PrivateKeyInfo");
    const std::string pem = Encode(key_.pkey, true, "PEM", "PrivateKeyInfo");

    // Three primes, from OpenSSL.
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY *raw = nullptr;
    ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 1024), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_keygen_primes(ctx.get(), 3), 1);
    ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &raw), 1);
    const Pkey threePrimes(raw, EVP_PKEY_free);

    // A modulus over 2048 bits (public keys are not factored, any odd n does).
    Bn wide = NewBn();
    BN_set_bit(wide.get(), 2100);
    BN_set_bit(wide.get(), 0);
    // The non-minimal encodings of e = 65537 and of the outer length.
    const std::string eLong = std::string("\x02\x81\x03\x01\x00\x01", 6);
    const std::string ePadded = std::string("\x02\x04\x00\x01\x00\x01", 6);
    const std::string nBody = Int(n);
    std::string nNegative = nBody;  // the zero byte that keeps n positive dropped
    nNegative.erase(2, 1);
    nNegative[1] = static_cast<char>(nNegative[1] - 1);

    struct Case {
        std::string name, file, message;
    };
    const Case cases[] = {
        {"empty file", "", "the file is empty"},
        {"text", "hello\n", "the file is neither PEM (a '-----BEGIN' line) nor DER (a SEQUENCE)"},
        {"truncated DER", pkcs1.substr(0, pkcs1.size() - 1), "the data ends inside the key"},
        {"truncated PKCS #8", pkcs8.substr(0, 40), "the data ends inside the key"},
        {"indefinite length", "\x30\x80" + pkcs1.substr(4) + std::string(2, '\0'),
         "the key has an indefinite length, which DER does not allow"},
        {"non-minimal length", Seq(nBody + eLong),
         "the public exponent has a length not in its shortest form, which DER does not allow"},
        {"long form for a short length", std::string("\x30\x81\x05", 3) + Int(3) + Int(3),
         "the key has a length not in its shortest form"},
        {"non-minimal integer", Seq(nBody + ePadded),
         "the public exponent has a needless leading byte, which DER does not allow"},
        {"negative modulus", Seq(nNegative + Int(e)), "the modulus is negative"},
        {"trailing bytes", pkcs1 + std::string(1, '\0'), "1 byte too many at the end of the key data"},
        {"trailing element", Seq(pkcs1.substr(4) + Int(0)), "too many at the end of the key"},
        {"wrong algorithm",
         spki(Seq(Der(0x06, "\x2a\x86\x48\xce\x3d\x02\x01") + std::string("\x05\x00", 2))),
         "the key's algorithm is EC (1.2.840.10045.2.1), not rsaEncryption (1.2.840.113549.1.1.1)"},
        {"RSASSA-PSS", spki(Seq(Der(0x06, "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x0a"))),
         "the key's algorithm is RSASSA-PSS (1.2.840.113549.1.1.10)"},
        {"no NULL parameters", spki(Seq(Der(0x06, "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01"))),
         "the rsaEncryption algorithm identifier lacks its NULL parameters"},
        {"unused bits", Seq(rsaAlgorithm + Der(0x03, "\x01" + rsaPublic)),
         "the public key's BIT STRING does not fill whole bytes"},
        {"three primes", Encode(threePrimes, true, "DER", "type-specific"),
         "the key has more than two primes (multi-prime RSA)"},
        {"modulus too long",
         Pem("PUBLIC KEY", Seq(rsaAlgorithm + Der(0x03, std::string(1, '\0') + Seq(Int(wide) + Int(3))))),
         "the modulus is 2101 bits long, and the key records hold at most 2048 bits"},
        {"numbers that disagree", Pkcs1Private({&n, &e, &d, &p, &q, &dp, &dq, &p}),
         "the key's numbers do not agree: the coefficient is not q^-1 mod p"},
        {"encrypted PKCS #8", Pem("ENCRYPTED PRIVATE KEY", Seq(rsaAlgorithm + Der(0x04, "x"))),
         "the key is encrypted under a password (PKCS #8 EncryptedPrivateKeyInfo)"},
        {"encrypted PKCS #8 DER", Seq(rsaAlgorithm + Der(0x04, "x")), "the key is encrypted"},
        {"encrypted PKCS #1",
         Replaced(Encode(key_.pkey, true, "PEM", "type-specific"), "KEY-----\n",
                  "KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00\n\n"),
         "the key is encrypted under a password (OpenSSL's traditional PEM encryption)"},
        {"bad base64", Replaced(pem, "\nMI", "\nM*"), "'*' on line 2 is not a base64 character"},
        {"cut base64", pem.substr(0, pem.find("\n-----END") - 2) + pem.substr(pem.find("\n-----END")),
         "not a whole number of 4-character groups"},
        {"padding inside", Replaced(pem, "\nMI", "\n=I"), "'=' on line 2 is inside the base64 text"},
        {"wrong PEM label", Replaced(pem, "PRIVATE KEY", "CERTIFICATE", 2),
         "the PEM label 'CERTIFICATE' is no RSA key label"},
        {"END line of another label", Replaced(pem, "END PRIVATE", "END RSA PRIVATE"),
         "does not end the block begun by '-----BEGIN PRIVATE KEY-----'"},
        {"no END line", pem.substr(0, pem.find("-----END")), "the PEM block has no '-----END' line"},
        {"two blocks", pem + pem, "text follows the PEM block"},
        {"label against content", Replaced(pem, "PRIVATE KEY", "RSA PRIVATE KEY", 2),
         "the modulus should be an INTEGER but is a SEQUENCE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write("in", c.file);
        const xqtest::ToolRun run = Xq("rsa import in -o rec");
        EXPECT_EQ(run.exit, 1);
        EXPECT_TRUE(run.err.starts_with("xq rsa import: in: ")) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;  // one sentence
        EXPECT_EQ(Shell("ls -A | grep -v '^\\.std' | tr '\\n' ' '").out, "in ");
    }
}

// PEM with CRLF line ends, blank lines around it, base64 in one line or
// with blanks at line ends; a PrivateKeyInfo with attributes.
TEST_F(RsaInterchangeTool, ImportAcceptsWhatOtherWritersProduce) {
    const std::string pem = Encode(key_.pkey, true, "PEM", "PrivateKeyInfo");
    const std::string rsaAlgorithm = Seq(Der(0x06, "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01") + std::string("\x05\x00", 2));
    const std::string attributes = Der(0xA0, Seq(Der(0x06, "\x2a\x86\x48\x86\xf7\x0d\x01\x09\x14") +
                                                 Der(0x31, Der(0x1E, std::string("\0k\0e\0y", 6)))));
    const std::string withAttributes =
        Seq(Int(0) + rsaAlgorithm + Der(0x04, Encode(key_.pkey, true, "DER", "type-specific")) + attributes);
    std::string crlf;
    for (const char c : pem) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string joined = pem;  // the base64 in one line
    const std::size_t first = joined.find('\n') + 1, last = joined.find("-----END");
    std::string body = joined.substr(first, last - first);
    body.erase(std::remove(body.begin(), body.end(), '\n'), body.end());
    joined = joined.substr(0, first) + body + "\n" + joined.substr(last);
    for (const std::string &file :
         {crlf, "\n  \n" + pem + "\n\n", joined, Replaced(pem, "\n", " \t\n", 100), withAttributes}) {
        Write("in", file);
        std::remove(Path("rec").c_str());
        const xqtest::ToolRun run = Xq("rsa import in -o rec");
        ASSERT_EQ(run.exit, 0) << run.err;
        EXPECT_EQ(ReadBytes("rec"), key_.priv1410);
    }
}

// A key whose primes are longer than the 128-byte fields still fits layout
// 514 (n and d); the layouts with primes refuse it.
TEST_F(RsaInterchangeTool, PrimesLongerThanTheHalfFieldsFitOnlyLayout514) {
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
    Bn p = NewBn(), q = NewBn(), n = NewBn(), e = NewBn(), d = NewBn(), p1 = NewBn(), q1 = NewBn(),
       g = NewBn(), lambda = NewBn(), dp = NewBn(), dq = NewBn(), qinv = NewBn();
    BN_set_word(e.get(), 65537);
    do {
        ASSERT_EQ(BN_generate_prime_ex(p.get(), 1100, 0, nullptr, nullptr, nullptr), 1);
        ASSERT_EQ(BN_generate_prime_ex(q.get(), 900, 0, nullptr, nullptr, nullptr), 1);
        BN_sub(p1.get(), p.get(), BN_value_one());
        BN_sub(q1.get(), q.get(), BN_value_one());
        BN_gcd(g.get(), p1.get(), q1.get(), ctx.get());
        BN_mul(lambda.get(), p1.get(), q1.get(), ctx.get());
        BN_div(lambda.get(), nullptr, lambda.get(), g.get(), ctx.get());
    } while (BN_mod_inverse(d.get(), e.get(), lambda.get(), ctx.get()) == nullptr);
    BN_mul(n.get(), p.get(), q.get(), ctx.get());
    BN_nnmod(dp.get(), d.get(), p1.get(), ctx.get());
    BN_nnmod(dq.get(), d.get(), q1.get(), ctx.get());
    BN_mod_inverse(qinv.get(), q.get(), p.get(), ctx.get());
    Write("key.der", Pkcs1Private({&n, &e, &d, &p, &q, &dp, &dq, &qinv}));
    for (const std::uint32_t layout : {642u, 644u, 1154u, 1410u}) {
        const xqtest::ToolRun run = Xq("rsa import key.der --layout " + std::to_string(layout) + " -o rec");
        EXPECT_EQ(run.exit, 1);
        EXPECT_EQ(run.err, "xq rsa import: key.der: the primes are 1100 bits and 900 bits long, and layout " +
                               std::to_string(layout) +
                               " holds primes of at most 1024 bits each (layout 514 holds a private key "
                               "as n and d only).\n");
        EXPECT_FALSE(Exists("rec"));
    }
    ASSERT_EQ(Xq("rsa import key.der --layout 514 -o rec").exit, 0);
    Bytes expected(514, 0);
    const int bits = BN_num_bits(n.get());
    expected[0] = static_cast<std::uint8_t>(bits >> 8), expected[1] = static_cast<std::uint8_t>(bits);
    BN_bn2binpad(n.get(), expected.data() + 2, 256);
    BN_bn2binpad(d.get(), expected.data() + 258, 256);
    EXPECT_EQ(ReadBytes("rec"), expected);
}

TEST_F(RsaInterchangeTool, ImportUsageAndKeyFileRules) {
    Write("key", Encode(key_.pkey, true, "PEM", "PrivateKeyInfo"));
    EXPECT_EQ(Xq("rsa import key --layout 600 -o rec").exit, 2);
    EXPECT_EQ(Xq("rsa import key --layout 1410 --public -o rec").exit, 2);
    EXPECT_EQ(Xq("rsa import key").exit, 2);  // -o is required
    EXPECT_FALSE(Exists("rec"));
    Write("rec", "old");
    const xqtest::ToolRun refused = Xq("rsa import key -o rec");
    EXPECT_EQ(refused.exit, 2);
    EXPECT_EQ(refused.err, "xq rsa import: rec exists; add --force to replace it.\n");
    EXPECT_EQ(Read("rec"), "old");
    ASSERT_EQ(Xq("rsa import key --force -o rec").exit, 0);
    EXPECT_EQ(ReadBytes("rec"), key_.priv1410);
}

}  // namespace

#endif
