// The constant-time check, after A. Langley's ctgrind: under valgrind
// memcheck the private values are marked undefined, so that every branch
// and every memory address that depends on them is reported ("Conditional
// jump or move depends on uninitialised value(s)", "Use of uninitialised
// value").  The library makes a value public on purpose only through
// xq::Declassify (src/frame/declassify.h); this program wraps that function
// and marks what it is given as defined.
//
// It runs the RSA private operation of every layout at 512, 1024 and 2048
// bits (and records the range checks refuse), DSA signing with x (also with
// a secret generator state, and with x and k through DsaSignWithK) and
// Diffie-Hellman derivation with x, marks the outputs defined again and
// checks them.  It counts memcheck's reports around each operation, prints
// them, and fails on any.  Outside valgrind it fails at once: a check that
// cannot see anything must not pass.  CTest runs it under
// `valgrind --error-exitcode=1 --track-origins=yes` (label `ct`).
#include <valgrind/memcheck.h>
#include <valgrind/valgrind.h>
#include <xq32.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bignum/bignum.h"
#include "ct/keys.h"
#include "dsa/dsa.h"
#include "frame/declassify.h"
#include "rsa/rsa.h"
#include "support/bytes.h"
#include "support/random_context.h"

// xq::Declassify(const void *, std::size_t), wrapped (valgrind's function
// wrapping; the name is the Itanium C++ mangling, Z-encoded: "ZZ" for "Z";
// std::size_t is unsigned long, "m", or unsigned int, "j").  NONE is the
// soname valgrind gives the main program, into which the test build of the
// library is linked statically.
#if SIZE_MAX == UINT64_MAX
#define XQ_DECLASSIFY_WRAPPER I_WRAP_SONAME_FNNAME_ZZ(NONE, _ZZN2xq10DeclassifyEPKvm)
#else
#define XQ_DECLASSIFY_WRAPPER I_WRAP_SONAME_FNNAME_ZZ(NONE, _ZZN2xq10DeclassifyEPKvj)
#endif
extern "C" __attribute__((used)) void XQ_DECLASSIFY_WRAPPER(const void *p, std::size_t n) {
    OrigFn fn;
    VALGRIND_GET_ORIG_FN(fn);
    CALL_FN_v_WW(fn, p, n);
    VALGRIND_MAKE_MEM_DEFINED(p, n);
}

namespace {

using xqtest::Bytes;

int failures = 0;

void Fail(const std::string &what) {
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
}

void Secret(const void *p, std::size_t n) { VALGRIND_MAKE_MEM_UNDEFINED(p, n); }
void Public(const void *p, std::size_t n) { VALGRIND_MAKE_MEM_DEFINED(p, n); }

// Runs `op` and reports how many errors memcheck recorded during it.
void Run(const std::string &name, const std::function<void()> &op) {
    const unsigned before = VALGRIND_COUNT_ERRORS;
    op();
    const unsigned reports = VALGRIND_COUNT_ERRORS - before;
    std::printf("%-44s %u report%s\n", name.c_str(), reports, reports == 1 ? "" : "s");
    if (reports != 0) Fail(name + ": memcheck reports");
}

// A hex number right-aligned in a field of `width` bytes.
void Put(std::uint8_t *field, std::size_t width, const char *hex) {
    const Bytes v = xqtest::FromHex(hex);
    std::memset(field, 0, width);
    std::memcpy(field + width - v.size(), v.data(), v.size());
}

Bytes Field(std::size_t width, const char *hex) {
    Bytes out(width);
    Put(out.data(), width, hex);
    return out;
}

// ---------------------------------------------------------------- RSA

struct RsaCase {
    const cttest::RsaKeyHex &key;
    Bytes pub = Bytes(XQ_RSA_PUBLIC_KEY_SIZE, 0);

    explicit RsaCase(const cttest::RsaKeyHex &k) : key(k) {
        Put(pub.data() + 2, 256, key.n);
        Put(pub.data() + 258, 256, key.e);
    }

    // The record of `layout`, and which bytes of it are secret.
    Bytes Record(const xq::RsaLayout &layout, std::vector<xq::RsaField> &secret) const {
        Bytes r(layout.length, 0);
        r[0] = static_cast<std::uint8_t>(key.bits >> 8);
        r[1] = static_cast<std::uint8_t>(key.bits);
        const auto set = [&](xq::RsaField f, const char *hex, bool isSecret) {
            if (!f.present()) return;
            Put(r.data() + f.offset, f.width, hex);
            if (isSecret) secret.push_back(f);
        };
        set(layout.modulus, key.n, false);
        set(layout.exponent, key.d, true);
        set(layout.prime1, key.p, true);
        set(layout.prime2, key.q, true);
        set(layout.exponent1, key.dp, true);
        set(layout.exponent2, key.dq, true);
        set(layout.coefficient, key.qinv, true);
        return r;
    }

    // The private operation on `in` with the secret fields undefined;
    // returns its status, and its output in out (defined again).
    std::uint32_t Private(Bytes record, const std::vector<xq::RsaField> &secret, const Bytes &in,
                          Bytes &out, std::uint32_t &outLen) const {
        for (const xq::RsaField &f : secret) Secret(record.data() + f.offset, f.width);
        out.assign(256, 0xAA);
        outLen = 0xDEADBEEF;
        std::uint32_t status =
            XQ_RSADecrypt(out.data(), &outLen, in.data(), static_cast<std::uint32_t>(in.size()),
                          record.data(), static_cast<std::uint32_t>(record.size()));
        Public(out.data(), out.size());
        Public(&outLen, sizeof outLen);
        Public(&status, sizeof status);
        return status;
    }
};

void RsaChecks(const cttest::RsaKeyHex &key) {
    const RsaCase rsa(key);
    const std::string bits = std::to_string(key.bits) + " bits";
    const Bytes n = xqtest::FromHex(key.n);
    Bytes random(n.size());
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<std::uint8_t>(37 * i + 11);
    random[0] = static_cast<std::uint8_t>(n[0] - 1);
    Bytes nMinus1 = n;
    nMinus1.back() -= 1;  // n is odd
    const Bytes inputs[] = {random, nMinus1, {0x02}};

    for (const xq::RsaLayout &layout : xq::kRsaPrivateLayouts) {
        std::vector<xq::RsaField> secret;
        const Bytes record = rsa.Record(layout, secret);
        const std::string name = "RSA private, layout " + std::to_string(layout.length) + ", " + bits;
        Run(name, [&] {
            for (const Bytes &in : inputs) {
                Bytes out;
                std::uint32_t outLen = 0;
                if (rsa.Private(record, secret, in, out, outLen) != XQ_OK) {
                    Fail(name + ": status");
                    continue;
                }
                // The public operation must give the input back.
                Bytes back(256);
                std::uint32_t backLen = 0;
                const std::uint32_t status =
                    XQ_RSAEncrypt(back.data(), &backLen, out.data() + 256 - outLen, outLen,
                                  rsa.pub.data(), XQ_RSA_PUBLIC_KEY_SIZE);
                const Bytes want = Field(256, xqtest::ToHex(in).c_str());
                if (status != XQ_OK || back != want) Fail(name + ": wrong result");
            }
        });
    }

    // Layouts without n take any input, also one above n.
    for (const xq::RsaLayout &layout : xq::kRsaPrivateLayouts) {
        if (layout.modulus.present()) continue;
        std::vector<xq::RsaField> secret;
        const Bytes record = rsa.Record(layout, secret);
        const std::string name =
            "RSA private, layout " + std::to_string(layout.length) + ", input above n, " + bits;
        Run(name, [&] {
            Bytes out;
            std::uint32_t outLen = 0;
            if (rsa.Private(record, secret, Bytes(256, 0xFF), out, outLen) != XQ_OK)
                Fail(name + ": status");
        });
    }

    // The range checks on secret fields fail as they should, with nothing
    // else learnt: d = n (layout 1410), a prime of 1 where d is reduced
    // modulo p - 1 (642), a prime of 0 (644).
    struct Refused {
        std::size_t layoutIndex;
        std::size_t offset, width;
        const char *hex;
    };
    const Refused refused[] = {{4, 514, 256, key.n}, {1, 258, 128, "01"}, {2, 130, 128, "00"}};
    for (const Refused &c : refused) {
        const xq::RsaLayout &layout = xq::kRsaPrivateLayouts[c.layoutIndex];
        std::vector<xq::RsaField> secret;
        Bytes record = rsa.Record(layout, secret);
        Put(record.data() + c.offset, c.width, c.hex);
        const std::string name = "RSA refused record, layout " + std::to_string(layout.length) +
                                 ", " + bits;
        Run(name, [&] {
            Bytes out;
            std::uint32_t outLen = 0;
            if (rsa.Private(record, secret, random, out, outLen) != XQ_ERR_RSA_DATA)
                Fail(name + ": status");
        });
    }
}

// ---------------------------------------------------------------- DSA

void DsaChecks() {
    const cttest::DsaKeyHex &k = cttest::kDsa1024;
    DsaPrivateKey priv{};
    DsaPublicKey pub{};
    Put(priv.p, 256, k.p), Put(priv.q, 256, k.q), Put(priv.g, 256, k.g), Put(priv.x, 256, k.x);
    std::memcpy(pub.p, priv.p, 768);
    xq::BigNum p, q, g, x, y;
    xq::BnFromBytes(&p, priv.p, 256), xq::BnFromBytes(&q, priv.q, 256);
    xq::BnFromBytes(&g, priv.g, 256), xq::BnFromBytes(&x, priv.x, 256);
    xq::BnModExp(&g, &x, &p, &y);
    xq::BnToBytes(pub.y, &y, 256);
    const Bytes digest = xqtest::FromHex("a9993e364706816aba3e25717850c26c9cd0d89d");

    Run("DSA sign, x secret", [&] {
        for (int i = 0; i < 2; ++i) {
            xqtest::Random random(static_cast<std::uint8_t>(i + 1));
            DsaPrivateKey key = priv;
            Secret(key.x, sizeof key.x);
            DsaSignature sig{};
            std::uint32_t status = XQ_DSASign(&sig, random.get(), digest.data(), 20, &key);
            Public(&status, sizeof status);
            Public(&sig, sizeof sig);
            if (status != XQ_OK || XQ_DSAVerify(&sig, digest.data(), 20, &pub) != XQ_OK)
                Fail("DSA sign: signature does not verify");
        }
    });

    // k from a generator whose state is secret: the draw and the
    // derivation of k (FIPS 186-2's G, for this 160-bit q) included.
    Run("DSA sign, x and the generator secret", [&] {
        xqtest::Random random(9);
        auto *state = static_cast<std::uint8_t *>(random.get()) + 4;  // V, then the block
        DsaPrivateKey key = priv;
        Secret(key.x, sizeof key.x);
        Secret(state, 20);
        Secret(state + 24, 20);
        DsaSignature sig{};
        std::uint32_t status = XQ_DSASign(&sig, random.get(), digest.data(), 20, &key);
        Public(&status, sizeof status);
        Public(&sig, sizeof sig);
        Public(random.get(), XQ_RANDOM_CONTEXT_SIZE);
        if (status != XQ_OK || XQ_DSAVerify(&sig, digest.data(), 20, &pub) != XQ_OK)
            Fail("DSA sign: signature does not verify");
    });

    Run("DSA sign with k, x and k secret", [&] {
        xq::BigNum m, kk, r, s;
        xq::BnFromBytes(&m, digest.data(), 20);
        for (std::uint32_t i = 0; i < 2; ++i) {
            xq::BigNum secretX = x;
            xq::BnSetWord(&kk, 0x12345 + 77 * i);
            xq::BnShiftLeft(&kk, 120);
            xq::BnAddWord(&kk, 99);
            Secret(&secretX, sizeof secretX);
            Secret(&kk, sizeof kk);
            xq::DsaSignWithK(&p, &q, &g, &secretX, &m, &kk, &r, &s);
            Public(&r, sizeof r);
            Public(&s, sizeof s);
            DsaSignature sig{};
            xq::BnToBytes(sig.r, &r, 256);
            xq::BnToBytes(sig.s, &s, 256);
            if (XQ_DSAVerify(&sig, digest.data(), 20, &pub) != XQ_OK)
                Fail("DSA sign with k: signature does not verify");
        }
    });
}

// ---------------------------------------------------------------- Diffie-Hellman

void DhChecks() {
    const Bytes prime = xqtest::FromHex(cttest::kFfdhe2048);
    const std::uint8_t two = 2;
    DHParams params{};
    if (XQ_DHParamsLoad(&params, prime.data(), static_cast<std::uint32_t>(prime.size()), &two, 1,
                        0) != XQ_OK) {
        Fail("DH parameters");
        return;
    }
    std::uint8_t pub[2][256], priv[2][256];
    for (int i = 0; i < 2; ++i) {
        xqtest::Random random(static_cast<std::uint8_t>(7 + i));
        if (XQ_DHKeyGen(&params, random.get(), 2047, pub[i], priv[i]) != XQ_OK) {
            Fail("DH key generation");
            return;
        }
    }
    Run("DH derive, x secret", [&] {
        std::uint8_t secret[2][256];
        std::uint32_t length[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            std::uint8_t x[256];
            std::memcpy(x, priv[i], 256);
            Secret(x, sizeof x);
            std::uint32_t status = XQ_DHKeyDerive(&params, secret[i], &length[i], pub[1 - i], x);
            Public(&status, sizeof status);
            Public(secret[i], 256);
            Public(&length[i], sizeof length[i]);
            if (status != XQ_OK) Fail("DH derive: status");
        }
        if (std::memcmp(secret[0], secret[1], 256) != 0 || length[0] != length[1])
            Fail("DH derive: the two sides differ");
    });
}

// The marking and the wrapper must both work, or every result above means
// nothing.
bool ToolsWork() {
    std::uint8_t byte = 0x5A, vbits = 0;
    Secret(&byte, 1);
    if (VALGRIND_GET_VBITS(&byte, &vbits, 1) != 1 || vbits != 0xFF) {
        std::printf("FAIL: memcheck does not mark memory undefined\n");
        return false;
    }
    xq::Declassify(&byte, 1);
    if (VALGRIND_GET_VBITS(&byte, &vbits, 1) != 1 || vbits != 0) {
        std::printf("FAIL: xq::Declassify is not wrapped (its mangled name changed?)\n");
        return false;
    }
    return true;
}

}  // namespace

int main() {
    if (!RUNNING_ON_VALGRIND) {
        std::printf("FAIL: this check means something only under valgrind memcheck:\n"
                    "  valgrind --error-exitcode=1 --track-origins=yes test_ct\n");
        return 2;
    }
    if (!ToolsWork()) return 2;
    for (const cttest::RsaKeyHex *key : {&cttest::kRsa512, &cttest::kRsa1024, &cttest::kRsa2048})
        RsaChecks(*key);
    DsaChecks();
    DhChecks();
    std::printf("%s\n", failures == 0 ? "constant time: no reports" : "constant time: FAILED");
    return failures == 0 ? 0 : 1;
}
