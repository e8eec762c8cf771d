// The xq commands: each command's options as the command line delivers them
// (main.cpp declares them to the parser), and the function that runs it.
// A command returns its exit status or throws a Failure (failure.h).
#ifndef XQ_TOOLS_COMMANDS_H
#define XQ_TOOLS_COMMANDS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "key_files.h"
#include "password.h"

namespace xqcli {

int RunVersion();
int RunDemo();

struct DigestOptions {
    std::string algorithm = "sha1";
    std::optional<std::string> vector;  // --iv
    std::uint32_t padMethod = 0;        // --pad; 0: the algorithm's default
    bool check = false;                 // -c: the files are sums files
    bool quiet = false;                 // -c: no line for a file that matches
    std::vector<std::string> files;     // none: standard input
    std::string output = "-";
};
int RunDigest(const DigestOptions &options);

struct CipherOptions {
    bool decrypt = false;
    std::string algorithm;
    std::string mode = "cbc";
    SymmetricKeySource key;
    std::optional<std::string> iv;
    bool pad = true;
    bool hex = false;
    std::string input = "-";
    std::string output = "-";
};
int RunCipher(const CipherOptions &options);

struct MacOptions {
    std::string algorithm;
    SymmetricKeySource key;
    std::optional<std::string> iv;
    std::optional<std::uint32_t> length;  // --len
    std::optional<std::uint32_t> padMethod;
    std::vector<std::string> files;
    std::string output = "-";
};
int RunMac(const MacOptions &options);

struct RandOptions {
    std::uint32_t count = 0;
    std::uint32_t mode = 0;
    bool hex = false;
    std::string output = "-";
    bool force = false;
};
int RunRand(const RandOptions &options);

struct SeedOptions {
    std::optional<std::uint32_t> count;
    std::uint32_t mode = 0;
    bool hex = false;
    std::string output = "-";
};
int RunSeed(const SeedOptions &options);

struct RsaOptions {
    bool usePrivate = false;
    std::string keyFile;
    PasswordSource password;  // private: a key blob's password
    bool hex = false;
    std::string input = "-";
    std::string output = "-";
};
int RunRsa(const RsaOptions &options);

struct RsaKeygenOptions {
    std::uint32_t bits = 0;
    std::string exponent = "65537";  // 65537, random:BITS[:prime] or DECIMAL[:prime]
    std::uint32_t layout = 1410;      // the private record's layout
    std::string output;               // the private key (a record, or a blob)
    std::string publicOutput;         // the public record
    PasswordSource password;          // given: a blob under this password
    bool force = false;
};
int RunRsaKeygen(const RsaKeygenOptions &options);

struct RsaPasswdOptions {
    std::string blob;
    PasswordSource password;     // the current one; none given: a prompt
    PasswordSource newPassword;  // none given: a prompt, asked twice
};
int RunRsaPasswd(const RsaPasswdOptions &options);

struct RsaInfoOptions {
    std::string input = "-";
};
int RunRsaInfo(const RsaInfoOptions &options);

// xq sign / xq verify: digest-then-sign of a file (cmd_sign.cpp).
struct SignOptions {
    std::string keyFile;            // -k: sign: a private record or blob; verify: a public key
    std::string algorithm = "sha1";  // -a: the digest
    std::string scheme = "raw";      // --scheme: raw (201) or iso9796 (202)
    std::string signatureFile;       // verify: -s
    PasswordSource password;         // sign with a key blob
    std::string input = "-";
    std::string output = "-";
};
int RunSign(const SignOptions &options);
int RunVerify(const SignOptions &options);

// xq seal / xq open: envelopes for RSA recipients (cmd_seal.cpp).
struct SealOptions {
    std::vector<std::string> recipients;  // -r: public keys
    std::string algorithm = "3des";
    std::string mode = "cbc";
    bool allowSmallExponent = false;
    std::string input = "-";
    std::string output = "-";
};
int RunSeal(const SealOptions &options);

struct OpenOptions {
    std::string keyFile;    // -k: a private record or blob
    std::string publicKey;  // --pub: the public record of a key without n
    PasswordSource password;
    std::string input = "-";
    std::string output = "-";
};
int RunOpen(const OpenOptions &options);
// DSA (cmd_dsa.cpp) and Diffie-Hellman (cmd_dh.cpp) on the library's raw
// records: parameters, keys and values are files of fixed length.
struct DsaParamsOptions {
    std::optional<std::uint32_t> bits;    // --bits: the length of p
    std::optional<std::uint32_t> qBits;   // --qbits
    std::optional<std::uint32_t> method;  // --method 1 or 2
    std::string check;                    // --check FILE: check instead of generating
    std::string output;                   // -o
};
int RunDsaParams(const DsaParamsOptions &options);

// dsa keygen and dh keygen: the private key to -o, the public one to --pub.
struct KeyPairOptions {
    std::string params;
    std::string output;
    std::string publicOutput;
    bool force = false;                        // replace an existing private key file
    std::optional<std::uint32_t> privateBits;  // dh only
};
int RunDsaKeygen(const KeyPairOptions &options);
int RunDhKeygen(const KeyPairOptions &options);

// dsa sign (-o the signature) and dsa verify (-s the signature).
struct DsaSignOptions {
    std::string keyFile;
    std::string signature;
    bool der = false;
    std::string input = "-";
    std::string output = "-";
};
int RunDsaSign(const DsaSignOptions &options);
int RunDsaVerify(const DsaSignOptions &options);

struct DhParamsOptions {
    std::optional<std::uint32_t> bits;
    std::optional<std::uint32_t> method;       // 1 to 4
    std::optional<std::string> generator;      // 2, 3, 5, random:BITS or decimal
    std::optional<std::uint32_t> privateBits;  // methods 2 and 4
    std::string check;
    std::string output;
};
int RunDhParams(const DhParamsOptions &options);

struct DhDeriveOptions {
    std::string params;
    std::string keyFile;  // our private value
    std::string peer;     // the other party's public value
    bool hex = false;
    bool force = false;
    std::string output = "-";
};
int RunDhDerive(const DhDeriveOptions &options);

// xq rsa import / export: keys between the key records and PKCS #1, PKCS #8
// and SubjectPublicKeyInfo files (cmd_rsa_io.cpp).
struct RsaImportOptions {
    std::string input = "-";
    std::optional<std::uint32_t> layout;  // none: 1410 for a private key, 514 for a public one
    bool publicOnly = false;              // --public: the 514-byte public record
    std::string output;
    bool force = false;
};
int RunRsaImport(const RsaImportOptions &options);

struct RsaExportOptions {
    std::string input = "-";
    bool der = false;         // DER; PEM otherwise
    bool publicOnly = false;  // --public: the public key of any record
    bool pkcs1 = false;       // PKCS #1 in place of PKCS #8 or SubjectPublicKeyInfo
    std::string output = "-";
    bool force = false;
};
int RunRsaExport(const RsaExportOptions &options);

}  // namespace xqcli

#endif  // XQ_TOOLS_COMMANDS_H
