// xq: every XQ32 family in a user's hands.
//
// The one place the command line is declared.  CLI11 parses it into each
// command's options (commands.h); the help texts come from the same
// declarations.  This is the only file that includes CLI11, which costs
// seconds of compile time per file.
//
// The convention of every command: input files as positional arguments
// ("-" or none for standard input), -o FILE for the output, -k FILE for a
// key file, --key HEX / --iv HEX for raw symmetric keys, --hex for text
// output, passwords never on the command line.
#include <CLI/CLI.hpp>
#include <xq32.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "failure.h"
#include "password.h"
#include "text.h"

namespace xqcli {

namespace {

// ---------------------------------------------------------------- options

CLI::Option *AddOutput(CLI::App *command, std::string &path) {
    return command
        ->add_option("-o,--output", path,
                     "write to FILE (default: standard output)")
        ->type_name("FILE");
}

CLI::Option *AddInputs(CLI::App *command, std::vector<std::string> &paths) {
    return command->add_option("FILE", paths, "input files (- or none: standard input)")
        ->type_name("");
}

CLI::Option *AddInput(CLI::App *command, std::string &path) {
    return command->add_option("FILE", path, "input file (- or none: standard input)")
        ->type_name("");
}

// A decimal number from `min` to `max`; `what` names it in messages.
CLI::Option *AddNumber(CLI::App *command, const std::string &names, std::string what,
                       std::uint32_t min, std::uint32_t max, std::function<void(std::uint32_t)> set,
                       const std::string &description) {
    return command
        ->add_option_function<std::string>(
            names,
            [what = std::move(what), min, max, set = std::move(set)](const std::string &text) {
                set(ParseNumber(text, what, min, max));
            },
            description)
        ->type_name("N");
}

CLI::Option *AddNumber(CLI::App *command, const std::string &names, std::uint32_t min,
                       std::uint32_t max, std::uint32_t &target, const std::string &description) {
    return AddNumber(command, names, names.substr(names.rfind(',') + 1), min, max,
                     [&target](std::uint32_t v) { target = v; }, description);
}

CLI::Option *AddNumber(CLI::App *command, const std::string &names, std::uint32_t min,
                       std::uint32_t max, std::optional<std::uint32_t> &target,
                       const std::string &description) {
    return AddNumber(command, names, names.substr(names.rfind(',') + 1), min, max,
                     [&target](std::uint32_t v) { target = v; }, description);
}

void AddSymmetricKey(CLI::App *command, SymmetricKeySource &key) {
    command->add_option("-k,--key-file", key.file, "read the key from FILE (bytes or hex digits)")
        ->type_name("FILE");
    command
        ->add_option_function<std::string>(
            "--key",
            [&key](const std::string &text) {
                key.haveHex = true;
                key.hex = text;
            },
            "the key in hex (visible to other users: prefer -k)")
        ->type_name("HEX");
}

// For the commands that open password-protected key blobs.
[[maybe_unused]] void AddPassword(CLI::App *command, PasswordSource &password) {
    CLI::Option *file = command->add_option("--password-file", password.file,
                                            "read the password from the first line of FILE")
                            ->type_name("FILE");
    CLI::Option *env = command->add_option("--password-env", password.env,
                                           "take the password from the environment variable VAR")
                           ->type_name("VAR");
    CLI::Option *prompt = command->add_flag("--password-prompt", password.prompt,
                                            "ask for the password on the terminal");
    file->excludes(env)->excludes(prompt);
    env->excludes(prompt);
}

// ---------------------------------------------------------------- commands

// Each command's options live here while the command line is parsed; `run`
// runs the command chosen.
struct Options {
    DigestOptions digest;
    CipherOptions enc, dec;
    MacOptions mac;
    RandOptions rand;
    SeedOptions seed;
    RsaOptions rsaPublic, rsaPrivate;
    RsaKeygenOptions rsaKeygen;
    RsaPasswdOptions rsaPasswd;
    RsaInfoOptions rsaInfo;
};

using Runners = std::vector<std::pair<const CLI::App *, std::function<int()>>>;

void DeclareDigest(CLI::App &app, DigestOptions &o, Runners &run) {
    CLI::App *c = app.add_subcommand("digest", "message digests of files (like sha1sum)");
    c->add_option("-a,--algorithm", o.algorithm, "the digest (default sha1); see below")
        ->type_name("NAME");
    c->add_option("--iv", o.vector, "starting values of a DES-based digest; see below")
        ->type_name("VECTOR");
    AddNumber(c, "--pad", 1, 2, o.padMethod, "mdc1 and mdc2 padding, 1 (default) or 2; see below");
    c->add_flag("-c,--check", o.check,
                "read lines 'HEX  NAME' from the FILEs and check each named file");
    c->add_flag("--quiet", o.quiet, "with -c: print only the files that fail");
    AddOutput(c, o.output);
    AddInputs(c, o.files);
    c->footer(
        "Prints one line 'HEX  NAME' per file, as sha1sum does; -c reads such lines back\n"
        "and prints 'NAME: OK' or 'NAME: FAILED'.  Files of any size are streamed.\n"
        "\n"
        "Algorithms (any letter case):\n"
        "  md2          MD2 (RFC 1319), 16 bytes              [weak, legacy]\n"
        "  md5          MD5 (RFC 1321), 16 bytes              [weak, legacy]\n"
        "  rmd128       RIPEMD-128, 16 bytes                  [weak, legacy]\n"
        "  rmd160       RIPEMD-160, 20 bytes\n"
        "  sha1         SHA-1 (FIPS 180-1), 20 bytes\n"
        "Digests built on DES, all weak legacy algorithms kept for old data:\n"
        "  mdc1         320 single-length MDC, 8 bytes\n"
        "  mdc2         321 MDC-2 (ISO/IEC 10118-2), 16 bytes\n"
        "  mdc2-blocks  322 MDC-2, input must be whole 8-byte blocks\n"
        "  mdc2-ff      323 MDC-2 with 0xFF padding and a count byte\n"
        "  mdc4-blocks  324 two MDC-2 steps per block, whole blocks only\n"
        "  mdc4-ff      325 two MDC-2 steps per block, 0xFF padding\n"
        "  twoback      330 two-back chaining under a fixed key\n"
        "  twoback2     331 two-back chaining, two chains, combined\n"
        "  checkvalue   340 decimal check value over text: 24 digits (digits, letters,\n"
        "               space, CR, LF and . * / , ? : ( ) ' @ + - & = %)\n"
        "\n"
        "--iv VECTOR: HEX (8 bytes) for mdc1 and twoback; HEX:HEX for mdc2 to mdc4-ff and\n"
        "twoback2 (the first replaces A or K1, the second B or K2); for checkvalue TEXT\n"
        "giving exactly 16 nibbles in its code.\n"
        "--pad: 1 = 0x80 then zeros, always a block; 2 = zeros, only to complete a\n"
        "partial block (the padding of OpenSSL's MDC2).\n"
        "\n"
        "Exit status: 0 done (every file matched, with -c), 1 a file could not be read\n"
        "or did not match, 2 bad usage.");
    run.emplace_back(c, [&o] { return RunDigest(o); });
}

void DeclareCipher(CLI::App &app, bool decrypt, CipherOptions &o, Runners &run) {
    CLI::App *c = app.add_subcommand(decrypt ? "dec" : "enc", decrypt
                                                              ? "decrypt with DES or triple DES"
                                                              : "encrypt with DES or triple DES");
    o.decrypt = decrypt;
    c->add_option("-a,--algorithm", o.algorithm, "des or 3des")->type_name("NAME")->required();
    c->add_option("-m,--mode", o.mode, "ecb, cbc (default), cfb64, cfb8, ofb64 or ofb8")
        ->type_name("MODE");
    AddSymmetricKey(c, o.key);
    c->add_option("--iv", o.iv, "the 8-byte IV in hex; every mode but ecb needs one")
        ->type_name("HEX");
    c->add_flag_callback("--nopad", [&o] { o.pad = false; },
                         "no padding: ecb, cbc, cfb64, ofb64 then need whole blocks");
    c->add_flag("--hex", o.hex, "write the output as hex text");
    AddOutput(c, o.output);
    AddInput(c, o.input);
    c->footer(
        "Keys: des takes 8 bytes; 3des 16 (k1 k2, with k3 = k1) or 24.  A key file holds\n"
        "the key bytes themselves, or the key in hex digits.\n"
        "\n"
        "Padding (the default) adds 1 to 8 bytes, each holding the count added, as\n"
        "PKCS #5 does.  With a 24-byte key, 'xq enc -a 3des -m cbc' writes exactly what\n"
        "'openssl enc -des-ede3-cbc -K KEY -iv IV' writes, and so does ecb.  openssl does\n"
        "not pad CFB and OFB: to match it use --nopad.\n"
        "\n"
        "DES is weak: its 56-bit key falls to exhaustive search, and triple DES has only\n"
        "a 64-bit block.  Both are kept for existing data.\n"
        "\n"
        "Exit status: 0 done, 1 bad data (bad padding when decrypting usually means a\n"
        "wrong key or IV) or an input or output error, 2 bad usage.");
    run.emplace_back(c, [&o] { return RunCipher(o); });
}

void DeclareMac(CLI::App &app, MacOptions &o, Runners &run) {
    CLI::App *c =
        app.add_subcommand("mac", "message authentication codes of files (DES MACs, HMAC)");
    c->add_option("-a,--algorithm", o.algorithm, "the MAC algorithm; see below")
        ->type_name("NAME")
        ->required();
    AddSymmetricKey(c, o.key);
    c->add_option("--iv", o.iv, "DES-based only: the 8-byte IV in hex (default zeros)")
        ->type_name("HEX");
    AddNumber(c, "--len", 4, 8, o.length, "DES-based only: the MAC length in bytes (default 8)");
    AddNumber(c, "--pad", 1, 2, o.padMethod, "DES-based only: padding 1 (default) or 2; see below");
    AddOutput(c, o.output);
    AddInputs(c, o.files);
    c->footer(
        "Prints one line 'HEX  NAME' per file.\n"
        "\n"
        "DES-based MACs (K1 = key bytes 0-7, K2 = bytes 8-15):\n"
        "  401  CBC-MAC, 8-byte key (ISO/IEC 9797-1 MAC algorithm 1)\n"
        "  402  CFB-MAC, output E(K1,H), 8-byte key\n"
        "  403  CBC-MAC, output E(K1,D(K2,H)), 16-byte key (MAC algorithm 3, the ANSI\n"
        "       X9.19 retail MAC)\n"
        "  404  CFB-MAC, output E(K1,D(K2,E(K1,H))), 16-byte key\n"
        "  405  CBC-MAC, output E(K2,H), 16-byte key (MAC algorithm 2)\n"
        "  406  CFB-MAC, output E(K2,E(K1,H)), 16-byte key\n"
        "Keyed digests (HMAC, RFC 2104), any key length (an empty one too), full output:\n"
        "  hmac-md2, hmac-md5, hmac-rmd128, hmac-rmd160, hmac-sha1 (any letter case)\n"
        "\n"
        "--pad: 1 = 0x80 then zeros, always a block (ISO/IEC 9797-1 padding method 2);\n"
        "2 = zeros, only to complete a partial block (padding method 1).\n"
        "\n"
        "The DES-based MACs (56-bit keys) and HMAC-MD2 are weak legacy algorithms.");
    run.emplace_back(c, [&o] { return RunMac(o); });
}

void DeclareRandom(CLI::App &app, Options &o, Runners &run) {
    CLI::App *r = app.add_subcommand("rand", "random bytes from a freshly seeded generator");
    AddNumber(r, "N", 0, UINT32_MAX, o.rand.count, "how many bytes")->required();
    AddNumber(r, "--mode", 0, 10, o.rand.mode, "0 (default), 1, 2, 8, 9 or 10; see below");
    r->add_flag("--hex", o.rand.hex, "write hex text instead of raw bytes");
    AddOutput(r, o.rand.output);
    r->add_flag("--force", o.rand.force, "replace an existing output file");
    r->footer(
        "Modes: 0 plain bytes; 1 odd, 2 even parity in every byte (DES keys); 8, 9 and 10\n"
        "as 0, 1 and 2 and, when N is 8, never one of the 16 weak or semi-weak DES keys\n"
        "of FIPS 74.\n"
        "\n"
        "The generator is seeded with material gathered from the system (as 'xq seed'\n"
        "gives it).  Random bytes are key material: an output file is created readable\n"
        "by its owner only, and an existing one is replaced only with --force.");
    run.emplace_back(r, [&o] { return RunRand(o.rand); });

    CLI::App *s = app.add_subcommand("seed", "seed material gathered from the system");
    AddNumber(s, "N", 0, XQ_SEED_MAX_LEN, o.seed.count,
              "how many bytes (default: the most the mode gives)");
    AddNumber(s, "--mode", 0, 1, o.seed.mode,
              "0: up to 2048 bytes (default); 1: with performance data, up to 40960");
    s->add_flag("--hex", o.seed.hex, "write hex text instead of raw bytes");
    AddOutput(s, o.seed.output);
    s->footer(
        "The material (system random device, clocks, process and memory figures) is not\n"
        "hashed: feed it to a generator, do not use it as a key.");
    run.emplace_back(s, [&o] { return RunSeed(o.seed); });
}

void DeclareRsa(CLI::App &app, Options &o, Runners &run) {
    CLI::App *rsa = app.add_subcommand("rsa", "RSA keys: generate, inspect, re-protect, use");
    rsa->footer(
        "A key record is a file in its raw byte layout; its length selects the layout:\n"
        "514 (public, or private with n and d), 642, 644, 1154 or 1410 (private).  A key\n"
        "blob is a private record under a password, 38 bytes longer: 552, 680, 682, 1192\n"
        "or 1448.  docs/formats.md gives every byte.");
    for (const bool usePrivate : {false, true}) {
        RsaOptions &r = usePrivate ? o.rsaPrivate : o.rsaPublic;
        r.usePrivate = usePrivate;
        CLI::App *c = rsa->add_subcommand(
            usePrivate ? "private" : "public",
            usePrivate ? "the bare private operation x^d mod n (no padding)"
                       : "the bare public operation x^e mod n (no padding)");
        c->add_option("-k,--key-file", r.keyFile,
                      usePrivate ? "the private key record or key blob"
                                 : "a key record or key blob holding e")
            ->type_name("FILE")
            ->required();
        if (usePrivate) AddPassword(c, r.password);
        c->add_flag("--hex", r.hex, "read and write hex text instead of raw bytes");
        AddOutput(c, r.output);
        AddInput(c, r.input);
        c->footer(std::string(
                      "Raw RSA WITHOUT PADDING on the input read as one big-endian number (1 to 256\n"
                      "bytes, below the modulus): neither encryption nor signing by any standard\n"
                      "scheme, but the primitive for testing and for formats that do their own\n"
                      "encoding.  The result is as wide as the modulus, with leading zero bytes.\n") +
                  (usePrivate ? "\nA key blob needs its password (--password-file, --password-env or\n"
                                "--password-prompt)."
                              : "\nThe public key is read from a 514-byte record, or from the first fields\n"
                                "of a 1154 or 1410 record or of a 1192 or 1448 key blob (which keeps n\n"
                                "and e in plain: no password needed)."));
        run.emplace_back(c, [&r] { return RunRsa(r); });
    }

    RsaKeygenOptions &g = o.rsaKeygen;
    CLI::App *k = rsa->add_subcommand("keygen", "generate an RSA key pair (like openssl genrsa)");
    AddNumber(k, "--bits", 512, 2048, g.bits, "the modulus length, 512 to 2048")->required();
    k->add_option("--exp", g.exponent, "the public exponent (default 65537); see below")
        ->type_name("E");
    AddNumber(k, "--layout", 514, 1410, g.layout,
              "the private record: 514, 642, 644, 1154 or 1410 (default)");
    k->add_option("-o,--output", g.output, "write the private key to FILE")
        ->type_name("FILE")
        ->required();
    k->add_option("--pub", g.publicOutput, "write the public key record to FILE")
        ->type_name("FILE")
        ->required();
    AddPassword(k, g.password);
    k->add_flag("--force", g.force, "replace existing key files");
    k->footer(
        "Writes the private key as a plain record of the chosen layout, as openssl genrsa\n"
        "writes an unencrypted key, or, when a password option is given, as the key blob\n"
        "of that layout (38 bytes longer) under the password.  The public key is always\n"
        "the 514-byte record.  Both files are created readable by their owner only; an\n"
        "existing file is replaced only with --force.\n"
        "\n"
        "--exp: 65537 (the default); random:BITS for a random odd exponent of BITS bits\n"
        "(2 to bits - 1); or a decimal number (odd, at least 3, shorter than the\n"
        "modulus).  Add :prime to require a prime exponent (random:64:prime, 17:prime).\n"
        "Small exponents such as 3 are legal but weaken bare RSA (docs/security.md).\n"
        "\n"
        "The primes are strong primes (Gordon); p < q; d is taken modulo lcm(p-1, q-1).\n"
        "The generator is seeded with material gathered from the system.  On a terminal\n"
        "a spinner turns while the primes are sought.\n"
        "\n"
        "Exit status: 0 done, 1 generation failed or a file could not be written, 2 bad\n"
        "usage (an exponent the generator refuses included).");
    run.emplace_back(k, [&g] { return RunRsaKeygen(g); });

    RsaPasswdOptions &w = o.rsaPasswd;
    CLI::App *p = rsa->add_subcommand("passwd", "protect a key blob with a new password");
    p->add_option("BLOB", w.blob, "the key blob, changed in place")->type_name("")->required();
    AddPassword(p, w.password);
    CLI::Option *newFile =
        p->add_option("--new-password-file", w.newPassword.file,
                      "read the new password from the first line of FILE")
            ->type_name("FILE");
    CLI::Option *newEnv = p->add_option("--new-password-env", w.newPassword.env,
                                        "take the new password from the environment variable VAR")
                              ->type_name("VAR");
    newFile->excludes(newEnv);
    p->footer(
        "Asks on the terminal (without echo) for whichever password no option gives; the\n"
        "new one is asked twice.  The blob is replaced only once it is re-protected: a\n"
        "wrong password leaves it as it was.  Its plain fields (bits, n, e) stay.");
    run.emplace_back(p, [&w] { return RunRsaPasswd(w); });

    RsaInfoOptions &i = o.rsaInfo;
    CLI::App *info = rsa->add_subcommand("info", "what a key record or key blob holds");
    AddInput(info, i.input);
    info->footer(
        "Prints the form and layout, the modulus length, the SHA-1 fingerprint of the\n"
        "256-byte modulus field (the identifier 'xq seal' gives a recipient) and e,\n"
        "where the layout holds them.  Never a secret: a 514-byte file may be a private\n"
        "record holding d in e's place, so no exponent is printed for it.");
    run.emplace_back(info, [&i] { return RunRsaInfo(i); });
}

// Signatures and envelopes.  Their options live as long as the runners that
// read them.
struct EnvelopeOptions {
    SignOptions sign, verify;
    SealOptions seal;
    OpenOptions open;
};

void DeclareSignAndSeal(CLI::App &app, Runners &run) {
    const auto o = std::make_shared<EnvelopeOptions>();
    const char *keyLayouts =
        "KEY is a key record (514, 642, 644, 1154 or 1410 bytes) or a password-protected\n"
        "key blob (552, 680, 682, 1192 or 1448 bytes), whose password comes from\n"
        "--password-file, --password-env or --password-prompt, never the command line.\n";
    for (const bool verify : {false, true}) {
        SignOptions &so = verify ? o->verify : o->sign;
        CLI::App *c = app.add_subcommand(verify ? "verify" : "sign",
                                         verify ? "verify an RSA signature of a file"
                                                : "sign a file's digest with RSA");
        c->add_option("-k,--key-file", so.keyFile,
                      verify ? "the signer's public key" : "the private key record or key blob")
            ->type_name("FILE")
            ->required();
        if (verify)
            c->add_option("-s,--signature", so.signatureFile, "the signature file")
                ->type_name("SIG")
                ->required();
        c->add_option("-a,--algorithm", so.algorithm,
                      "the digest, as 'xq digest' names it (default sha1)")
            ->type_name("NAME");
        c->add_option("--scheme", so.scheme, "raw (default) or iso9796; see below")
            ->type_name("NAME");
        if (!verify) {
            AddPassword(c, so.password);
            AddOutput(c, so.output);
        }
        AddInput(c, so.input);
        if (!verify) {
            c->footer(std::string("Digests FILE and signs the digest with KEY.\n") + keyLayouts +
                      "The signature is written as raw bytes, as wide as the modulus.\n"
                      "\n"
                      "Schemes:\n"
                      "  raw      (201) the bare digest raised to d, no padding: the raw public\n"
                      "           operation on the signature gives back the digest.\n"
                      "  iso9796  (202) the digest as the message of an ISO/IEC 9796 (1991)\n"
                      "           signature; KEY must hold n (514, 1154, 1410 or their blobs).\n"
                      "           The 1991 scheme was withdrawn after published forgeries: use\n"
                      "           it only where a peer requires it.\n"
                      "Sign with a public exponent of 65537 and sha1 or rmd160; the other\n"
                      "digests are weak (see 'xq digest --help').  Check a signature with\n"
                      "'xq verify' and the same -a and --scheme.");
            run.emplace_back(c, [o] { return RunSign(o->sign); });
        } else {
            c->footer(
                "KEY is the 514-byte public record, or a 1154 or 1410 record or its blob (whose\n"
                "n and e are stored in plain).  The signature file holds the raw signature\n"
                "(up to 256 bytes); it does not record the digest and scheme, so give the\n"
                "ones used to sign.  Scheme raw accepts exactly the digest, or exactly its\n"
                "PKCS #1 v1.5 encoding, so that 'openssl dgst -sign' signatures verify too.\n"
                "\n"
                "Prints 'Verified OK'.  Exit status: 0 verified, 1 the signature does not\n"
                "verify (or a file cannot be read), 2 bad usage.");
            run.emplace_back(c, [o] { return RunVerify(o->verify); });
        }
    }

    CLI::App *seal = app.add_subcommand("seal", "encrypt a file for RSA recipients (envelope)");
    seal->add_option("-r,--recipient", o->seal.recipients,
                     "a recipient's public key; repeat for more recipients")
        ->type_name("PUB")
        ->allow_extra_args(false)
        ->required();
    seal->add_option("-a,--algorithm", o->seal.algorithm, "des or 3des (default)")
        ->type_name("NAME");
    seal->add_option("-m,--mode", o->seal.mode, "ecb, cbc (default), cfb64, cfb8, ofb64 or ofb8")
        ->type_name("MODE");
    seal->add_flag("--allow-small-exponent", o->seal.allowSmallExponent,
                   "seal for recipients whose public exponent is below 65537");
    AddOutput(seal, o->seal.output);
    AddInput(seal, o->seal.input);
    seal->footer(
        "A fresh session key (des: 8 bytes, 3des: 24 bytes) encrypts FILE with padding,\n"
        "and is wrapped for every recipient with bare RSA.  PUB is a 514-byte public\n"
        "record, or a 1154 or 1410 record or its blob.  The envelope holds the cipher,\n"
        "mode and IV, per recipient the SHA-1 of its modulus and its wrapped key, then\n"
        "the ciphertext (docs/formats.md, 'Envelope files').  'xq open' decrypts it.\n"
        "\n"
        "NO INTEGRITY PROTECTION: the envelope is bare encryption with a padding check.\n"
        "A changed file may open without complaint, to changed plaintext.  Sign the\n"
        "plaintext ('xq sign') and have the recipients verify it after opening.\n"
        "\n"
        "A recipient whose public exponent is below 65537 is refused: bare RSA with a\n"
        "small exponent can give the session key away (an e-th root, or Hastad's\n"
        "attack on e recipients; see docs/security.md).  --allow-small-exponent seals\n"
        "for it anyway.  A des key (8 bytes) falls to a meet-in-the-middle search\n"
        "under any exponent: seal with 3des, the default.");
    run.emplace_back(seal, [o] { return RunSeal(o->seal); });

    CLI::App *open = app.add_subcommand("open", "decrypt an envelope made by 'xq seal'");
    open->add_option("-k,--key-file", o->open.keyFile, "your private key record or key blob")
        ->type_name("FILE")
        ->required();
    open->add_option("--pub", o->open.publicKey,
                     "your public record, for a key without n (642, 644, 680, 682)")
        ->type_name("PUB");
    AddPassword(open, o->open.password);
    AddOutput(open, o->open.output);
    AddInput(open, o->open.input);
    open->footer(
        std::string(keyLayouts) +
        "The entry for KEY is found by the SHA-1 of its modulus.  Layouts 642 and 644\n"
        "(and blobs 680 and 682) hold no modulus: give your public record with --pub,\n"
        "or open tries every entry and takes the one that unwraps to a session key\n"
        "(the cipher's key length, odd parity in every byte).\n"
        "\n"
        "With -o FILE a failed open leaves no output file behind (and an existing one\n"
        "as it was).  To standard output, a pipe or a device the plaintext is streamed\n"
        "as it is decrypted: when open fails, part of it may already have been written,\n"
        "so use such output only when the exit status is 0.\n"
        "\n"
        "A clean open does not prove the data unchanged (the envelope has no integrity\n"
        "protection): verify a signature of the plaintext.\n"
        "\n"
        "Exit status: 0 done, 1 not a recipient, a wrong password, a truncated or\n"
        "damaged file, or data that does not decrypt, 2 bad usage.");
    run.emplace_back(open, [o] { return RunOpen(o->open); });
}

// DSA and Diffie-Hellman: each command's options live as long as its runner.
void DeclareDsaDh(CLI::App &app, Runners &run) {
    const auto addCheck = [](CLI::App *c, std::string &check) {
        return c
            ->add_option("--check", check,
                         "check the parameters in FILE (made elsewhere) instead of generating")
            ->type_name("FILE");
    };
    const auto addParamsOutput = [](CLI::App *c, std::string &path) {
        return c->add_option("-o,--output", path, "write the parameters to FILE (- for standard output)")
            ->type_name("FILE");
    };
    const auto addKeyPair = [](CLI::App *c, KeyPairOptions &o, const std::string &key) {
        c->add_option("PARAMS", o.params, "the parameter file")->type_name("")->required();
        c->add_option("-o,--output", o.output, "write the private " + key + " to FILE (made private)")
            ->type_name("FILE")
            ->required();
        c->add_option("--pub", o.publicOutput, "write the public " + key + " to FILE")
            ->type_name("FILE")
            ->required();
        c->add_flag("--force", o.force, "replace an existing private key file");
    };

    CLI::App *dsa = app.add_subcommand("dsa", "DSA (FIPS 186) with raw record files");
    dsa->footer(
        "Files are the library's records: parameters p, q, g (768 bytes), public and\n"
        "private keys p, q, g, y or x (1024 bytes each, told apart only by where they\n"
        "are named), signatures r, s (512 bytes, or DER with --der); every number a\n"
        "256-byte big-endian field.");
    {
        auto o = std::make_shared<DsaParamsOptions>();
        CLI::App *c = dsa->add_subcommand("params", "generate DSA parameters, or check them");
        CLI::Option *bits = AddNumber(c, "--bits", 512, 2048, o->bits, "the length of p");
        CLI::Option *qBits = AddNumber(c, "--qbits", 160, 1638, o->qBits,
                                       "the length of q (default 160, 256 for 2048-bit p)");
        CLI::Option *method = AddNumber(c, "--method", 1, 2, o->method,
                                        "1 (default where it applies) or 2; see below");
        CLI::Option *output = addParamsOutput(c, o->output);
        addCheck(c, o->check)->excludes(bits)->excludes(qBits)->excludes(method)->excludes(output);
        c->footer(
            "Method 1 is the seed search of FIPS 186-2 (p of 512 to 1024 bits, q of 160);\n"
            "method 2 draws a random prime q and searches p = 1 mod 2q (p up to 2048 bits,\n"
            "q up to four fifths of p).  --bits is a multiple of 64.  A spinner turns while\n"
            "the search runs, when standard output is a terminal.\n"
            "\n"
            "--check tests parameters from elsewhere: the library's own checks (lengths of\n"
            "p and q, g not 0, 1 or p - 1 modulo p), g < p, p and q prime (64 Miller-Rabin\n"
            "rounds each, so at most 2^-128 for a composite), and g^q mod p = 1, which\n"
            "with the rest means that g generates a subgroup of order q and q divides\n"
            "p - 1.  It prints 'Parameters OK', or says what failed and exits with 1.");
        run.emplace_back(c, [o] { return RunDsaParams(*o); });
    }
    {
        auto o = std::make_shared<KeyPairOptions>();
        CLI::App *c = dsa->add_subcommand("keygen", "make a DSA key pair on given parameters");
        addKeyPair(c, *o, "key");
        run.emplace_back(c, [o] { return RunDsaKeygen(*o); });
    }
    for (const bool verify : {false, true}) {
        auto o = std::make_shared<DsaSignOptions>();
        CLI::App *c = dsa->add_subcommand(verify ? "verify" : "sign",
                                          verify ? "verify a DSA signature of a file"
                                                 : "sign a file with DSA");
        c->add_option("-k,--key-file", o->keyFile,
                      verify ? "the public key (1024 bytes)" : "the private key (1024 bytes)")
            ->type_name("FILE")
            ->required();
        if (verify)
            c->add_option("-s,--signature", o->signature, "the signature")
                ->type_name("FILE")
                ->required();
        else
            AddOutput(c, o->output);
        c->add_flag("--der", o->der,
                    verify ? "the signature is DER (SEQUENCE of r and s)"
                           : "write DER (SEQUENCE of r and s) instead of the raw record");
        AddInput(c, o->input);
        c->footer(
            "The message representative is the SHA-1 digest of the file (20 bytes, for\n"
            "every length of q), as 'openssl dgst -sha1 -sign' and DSA_do_sign on that\n"
            "digest use it: a DER signature is checked by OpenSSL with the same key.\n"
            "verify prints 'Verified OK', or says why not and exits with 1.");
        run.emplace_back(c, [o, verify] { return verify ? RunDsaVerify(*o) : RunDsaSign(*o); });
    }

    CLI::App *dh = app.add_subcommand("dh", "Diffie-Hellman key agreement with raw record files");
    dh->footer(
        "Parameters are the library's 514-byte record (prime and generator as 256-byte\n"
        "big-endian fields, then the private length in 2 bytes, 0 when not fixed).\n"
        "Public and private values are 256-byte big-endian fields; since they look\n"
        "alike, every command names each by its option and never guesses.");
    {
        auto o = std::make_shared<DhParamsOptions>();
        CLI::App *c = dh->add_subcommand("params", "generate Diffie-Hellman parameters, or check them");
        CLI::Option *bits = AddNumber(c, "--bits", 256, 2048, o->bits, "the length of the prime");
        CLI::Option *method = AddNumber(c, "--method", 1, 4, o->method, "1 (default) to 4; see below");
        CLI::Option *generator =
            c->add_option("--generator", o->generator, "methods 1, 2: the generator; see below")
                ->type_name("G");
        CLI::Option *privateBits = AddNumber(c, "--private-bits", 1, 2047, o->privateBits,
                                             "methods 2, 4: the length of private values");
        CLI::Option *output = addParamsOutput(c, o->output);
        addCheck(c, o->check)
            ->excludes(bits)
            ->excludes(method)
            ->excludes(generator)
            ->excludes(privateBits)
            ->excludes(output);
        c->footer(
            "Methods: 1 a safe prime p ((p - 1) / 2 prime); 2 the same with a fixed length of\n"
            "private values (--private-bits); 3 a prime p with a prime q of 4/5 of its\n"
            "length dividing p - 1, and g generating the subgroup of order q; 4 the same\n"
            "with a fixed private length.  Methods 3 and 4 store no q, so nobody can check\n"
            "a public value against it: use a fresh key pair for every exchange.\n"
            "\n"
            "Generators (methods 1, 2): 2 (default; p = 11 mod 24), 3, 5 (p = 3 mod 10),\n"
            "random:BITS (a random prime of BITS bits), or any prime in decimal.\n"
            "A spinner turns while the search runs, when standard output is a terminal.\n"
            "\n"
            "--check tests parameters from elsewhere: the prime's length (256 to 2048\n"
            "bits), 2 <= g <= p - 2, a private length below the prime's, p prime, whether\n"
            "p is a safe prime and, if so, the order of g (64 Miller-Rabin rounds per\n"
            "test).  It prints 'Parameters OK', or says what failed and exits with 1.");
        run.emplace_back(c, [o] { return RunDhParams(*o); });
    }
    {
        auto o = std::make_shared<KeyPairOptions>();
        CLI::App *c = dh->add_subcommand("keygen", "make a key pair: a private and a public value");
        addKeyPair(c, *o, "value");
        AddNumber(c, "--private-bits", 1, 2047, o->privateBits,
                  "the private value's length; see below");
        c->footer(
            "The private value's length in bits: the one the parameters fix, if any; else\n"
            "--private-bits; else the prime's length less one.");
        run.emplace_back(c, [o] { return RunDhKeygen(*o); });
    }
    {
        auto o = std::make_shared<DhDeriveOptions>();
        CLI::App *c = dh->add_subcommand("derive", "the shared secret from our private value and the peer's public one");
        c->add_option("PARAMS", o->params, "the parameter file")->type_name("")->required();
        c->add_option("-k,--key-file", o->keyFile, "our private value")->type_name("FILE")->required();
        c->add_option("--peer", o->peer, "the other party's public value")
            ->type_name("FILE")
            ->required();
        c->add_flag("--hex", o->hex, "write the secret as hex text");
        AddOutput(c, o->output);
        c->add_flag("--force", o->force, "replace an existing output file");
        c->footer(
            "The secret peer^x mod p is written as wide as the prime, with leading zero\n"
            "bytes, as OpenSSL's DH_compute_key_padded gives it.  It is key material: an\n"
            "output file is created readable by its owner only and replaced only with\n"
            "--force.  A peer value of 0, 1, p - 1 or not below p is refused.");
        run.emplace_back(c, [o] { return RunDhDerive(*o); });
    }
}

// RSA keys in and out of the key records: 'xq rsa import' and 'xq rsa
// export', added to the rsa command.  Their options live as long as their
// runners.
void DeclareRsaInterchange(CLI::App &app, Runners &run) {
    CLI::App *rsa = app.get_subcommand("rsa");
    rsa->description("RSA keys: generate, inspect, re-protect, use, import, export");
    {
        auto o = std::make_shared<RsaImportOptions>();
        CLI::App *c = rsa->add_subcommand(
            "import", "a key from OpenSSL and others (PKCS #1, PKCS #8, PEM or DER) as a record");
        AddInput(c, o->input);
        AddNumber(c, "--layout", 514, 1410, o->layout,
                  "the record: 514, 642, 644, 1154 or 1410; see below");
        c->add_flag("--public", o->publicOnly, "write the 514-byte public record of the key");
        c->add_option("-o,--output", o->output, "write the key record to FILE")
            ->type_name("FILE")
            ->required();
        c->add_flag("--force", o->force, "replace an existing key file");
        c->footer(
            "Reads an RSA key and writes it as a plain key record.  FILE is PEM or DER,\n"
            "told apart by its content:\n"
            "  RSA PRIVATE KEY  PKCS #1 RSAPrivateKey (openssl genrsa -traditional)\n"
            "  PRIVATE KEY      PKCS #8 PrivateKeyInfo, unencrypted (openssl genrsa)\n"
            "  RSA PUBLIC KEY   PKCS #1 RSAPublicKey (openssl rsa -RSAPublicKey_out)\n"
            "  PUBLIC KEY       SubjectPublicKeyInfo (openssl rsa -pubout)\n"
            "Encrypted keys are refused: decrypt them first.  The modulus may have up to\n"
            "2048 bits; a private key must have two primes (no multi-prime RSA), of at\n"
            "most 1024 bits each for the layouts that hold them.\n"
            "\n"
            "A private key goes into layout 1410 (every field, the default), 1154, 644,\n"
            "642 or 514 (n and d only); a public key into the 514-byte public record, as\n"
            "does a private key with --public.  The primes keep their order: prime1 is\n"
            "the prime the coefficient is taken modulo.  The key's numbers are checked\n"
            "against one another first (n = pq, de = 1 mod lcm(p-1, q-1), exponent1,\n"
            "exponent2, coefficient); the primality of p and q is not tested.\n"
            "\n"
            "The record is created readable by its owner only; an existing file is\n"
            "replaced only with --force.");
        run.emplace_back(c, [o] { return RunRsaImport(*o); });
    }
    {
        auto o = std::make_shared<RsaExportOptions>();
        CLI::App *c = rsa->add_subcommand(
            "export", "a key record as PKCS #8, PKCS #1 or SubjectPublicKeyInfo (PEM or DER)");
        c->add_option("RECORD", o->input, "the key record (- or none: standard input)")
            ->type_name("");
        CLI::Option *pem = c->add_flag_callback("--pem", [] {}, "write PEM (the default)");
        CLI::Option *der = c->add_flag("--der", o->der, "write DER");
        pem->excludes(der);
        c->add_flag("--public", o->publicOnly, "write the public key only");
        c->add_flag("--pkcs1", o->pkcs1,
                    "write PKCS #1 (RSAPrivateKey, RSAPublicKey); see below");
        AddOutput(c, o->output);
        c->add_flag("--force", o->force, "replace an existing output file");
        c->footer(
            "Writes a key record in the form other software reads:\n"
            "  private key  PKCS #8 PrivateKeyInfo (PRIVATE KEY), as OpenSSL 3 writes it;\n"
            "               with --pkcs1 RSAPrivateKey (RSA PRIVATE KEY)\n"
            "  --public     SubjectPublicKeyInfo (PUBLIC KEY), as openssl rsa -pubout\n"
            "               writes it; with --pkcs1 RSAPublicKey (RSA PUBLIC KEY)\n"
            "\n"
            "Layouts 1410 and 1154 export as they stand; 642 and 644 after recomputing\n"
            "what they lack: n = pq, d from exponent1 and exponent2 by the Chinese\n"
            "remainder theorem, e = d^-1 mod lcm(p-1, q-1) (an e above that lcm comes\n"
            "back reduced by it).  The key's numbers are checked against one another\n"
            "first.  A 514-byte record holds n with e or with d, and nothing tells which:\n"
            "it exports only with --public, as a public key (a private key of layout 514\n"
            "has no primes, which every private key format needs).  Key blobs are not\n"
            "exported, except the public key of a 1192 or 1448-byte blob with --public.\n"
            "\n"
            "An output file is created readable by its owner only; an existing one is\n"
            "replaced only with --force.");
        run.emplace_back(c, [o] { return RunRsaExport(*o); });
    }
}

// ---------------------------------------------------------------- main

// Spellings of earlier versions, refused with the one that replaced them.
struct OldSpelling {
    std::string_view old;
    std::string_view now;
};
constexpr OldSpelling kOldSpellings[] = {
    {"-in", "name the input file without an option (- or none for standard input)"},
    {"-i", "name the input file without an option (- or none for standard input)"},
    {"-out", "write the output with -o FILE"},
    {"-n", "give the count without an option (xq seed N)"},
};

// The deepest command named at the start of `args` ("rsa private").
CLI::App *Named(CLI::App &app, const std::vector<std::string> &args) {
    CLI::App *current = &app;
    for (const std::string &word : args) {
        const auto found = current->get_subcommands(
            [&word](CLI::App *sub) { return sub->get_name() == word; });
        if (found.empty()) break;
        current = found.front();
    }
    return current;
}

std::string PathOf(const CLI::App *app) {
    std::string path;
    for (; app != nullptr; app = app->get_parent())
        path = app->get_name() + (path.empty() ? "" : " ") + path;
    return path;
}

std::string Sentence(std::string text) {
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

int Main(int argc, char **argv) {
    CLI::App app("xq: every XQ32 family in a user's hands.", "xq");
    // On Windows CLI11 would take /path as an option.
    app.allow_windows_style_options(false);
    // One command a run, which every command inherits: a file named like a
    // command ("xq digest version") is then a file, not a second command.
    app.require_subcommand(0, 1);
    app.get_formatter()->column_width(30);
    bool version = false;
    app.set_help_flag("-h,--help", "show this help");
    app.add_flag("--version", version, "show the library version");
    app.footer("Run 'xq COMMAND --help' (or 'xq help COMMAND') for a command's options.\n"
               "\n"
               "Every command reads the files named (- or none: standard input) and writes\n"
               "to standard output or to -o FILE.  An existing output file is replaced only\n"
               "when the command succeeds.  Keys come from files (-k FILE); passwords never\n"
               "from the command line.\n"
               "\n"
               "Exit status: 0 done, 1 bad data or a failed operation, 2 bad usage.");

    Options options;
    Runners run;
    CLI::App *versionCommand = app.add_subcommand("version", "show the library version and limits");
    run.emplace_back(versionCommand, [] { return RunVersion(); });
    CLI::App *demo = app.add_subcommand("demo", "run the demonstration job");
    run.emplace_back(demo, [] { return RunDemo(); });
    DeclareDigest(app, options.digest, run);
    DeclareCipher(app, false, options.enc, run);
    DeclareCipher(app, true, options.dec, run);
    DeclareMac(app, options.mac, run);
    DeclareRandom(app, options, run);
    DeclareRsa(app, options, run);
    DeclareSignAndSeal(app, run);
    DeclareDsaDh(app, run);
    DeclareRsaInterchange(app, run);
    CLI::App *help = app.add_subcommand("help", "show the help of xq or of a command");
    help->add_option("COMMAND", "the command")->type_name("");

    const std::vector<std::string> args(argv + 1, argv + argc);
    CLI::App *named = Named(app, args);
    SetCommandName(PathOf(named));
    for (const std::string &arg : args) {
        if (arg == "--") break;
        for (const OldSpelling &spelling : kOldSpellings)
            if (arg == spelling.old)
                FailUsage(std::string(spelling.old) + " is no longer an option: " +
                          std::string(spelling.now));
    }
    if (args.empty()) {
        std::fputs(app.help().c_str(), stderr);
        return kExitUsage;
    }
    if (args.front() == "help") {
        // "xq help rsa private": the same text as "xq rsa private --help".
        const std::vector<std::string> topic(args.begin() + 1, args.end());
        const CLI::App *shown = Named(app, topic);
        std::size_t depth = 0;
        for (const CLI::App *a = shown; a != &app; a = a->get_parent()) ++depth;
        if (depth < topic.size())
            FailUsage("unknown command '" + topic[depth] + "' (see 'xq --help')");
        const std::string text =
            shown == &app ? app.help() : shown->help(PathOf(shown->get_parent()));
        std::fputs(text.c_str(), stdout);
        return kExitOk;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        const std::string command = PathOf(named);
        if (named == &app && !args.front().starts_with("-"))
            FailUsage("unknown command '" + args.front() + "' (see 'xq --help')");
        FailUsage(Sentence(e.what()) + " (see '" + command + " --help')");
    }

    std::vector<CLI::App *> chosen = app.get_subcommands();
    if (chosen.empty()) {
        if (version) return RunVersion();
        std::fputs(app.help().c_str(), stderr);
        return kExitUsage;
    }
    CLI::App *command = chosen.front();
    while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
    SetCommandName(PathOf(command));
    for (const auto &[declared, runner] : run)
        if (declared == command) return runner();
    // A command of commands, named without one of them ("xq rsa").
    std::string choices;
    for (const CLI::App *sub : command->get_subcommands([](CLI::App *) { return true; }))
        choices += (choices.empty() ? "" : ", ") + sub->get_name();
    FailUsage("name the operation: " + choices);
}

}  // namespace

}  // namespace xqcli

int main(int argc, char **argv) {
    int rc;
    try {
        rc = xqcli::Main(argc, argv);
    } catch (const xqcli::Failure &failure) {
        xqcli::Report(failure.what());
        rc = failure.exitCode();
    } catch (const std::exception &e) {
        xqcli::Report(e.what());
        rc = xqcli::kExitFailure;
    }
    // Whatever went to standard output must have arrived: a full disk is a
    // failure too.
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && rc == xqcli::kExitOk) {
        xqcli::Report(std::string("cannot write standard output") +
                      (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
        rc = xqcli::kExitFailure;
    }
    return rc;
}
