// Rows for DSA (key generation, with and without parameter generation, and
// signing) and Diffie-Hellman (key generation and derivation).  The secrets
// drawn inside a call (x, k) are known from what it wrote: x from the
// private record, k from the signature, s = k^-1 (m + x r) mod q.
#include <xq32.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "stackscan/rows.h"

namespace xqtest {
namespace {

// A number right-aligned in a 256-byte field.
Bytes Field256(const Bytes &value) {
    Bytes f(256 - value.size(), 0);
    f.insert(f.end(), value.begin(), value.end());
    return f;
}

Bytes Slice(const Bytes &b, std::size_t offset, std::size_t n) {
    return num::ToBytes(num::FromBytes(Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset),
                                             b.begin() + static_cast<std::ptrdiff_t>(offset + n))));
}

// A DSA secret v below q: as it stands, in Montgomery form mod q, and, for
// q of at most 160 bits, as v + q, which the 160-bit output of the G
// function may have been before its reduction.
void AddDsaSecret(Secrets &s, const std::string &name, const num::Words &v, const Bytes &q) {
    const Bytes b = num::ToBytes(v);
    s.Add(name, b);
    s.Add(name + ", Montgomery form mod q", num::MontgomeryForm(b, q));
    const num::Words plusQ = num::Add(v, num::FromBytes(q));
    if (num::BitLength(plusQ) <= 160) s.Add(name + " + q", num::ToBytes(plusQ));
}

template <class T>
T *As(const Buffer &b) {
    return reinterpret_cast<T *>(b->data());
}

}  // namespace

std::vector<Row> DsaRows() {
    std::vector<Row> rows;
    for (const DsaParamsHex *hex : {&kStackScanDsa1024, &kStackScanDsa2048}) {
        const Bytes q = FromHex(hex->q);
        const Bytes paramsBytes =
            Concat({Field256(FromHex(hex->p)), Field256(q), Field256(FromHex(hex->g))});
        auto params = Heap(paramsBytes);
        // g = 1: refused before anything is drawn.
        Bytes degenerateBytes = paramsBytes;
        std::fill(degenerateBytes.begin() + 512, degenerateBytes.end(), 0);
        degenerateBytes.back() = 1;
        auto degenerate = Heap(degenerateBytes);
        const std::string tag = " p " + std::to_string(8 * FromHex(hex->p).size()) + " bits, q " +
                                std::to_string(num::BitLength(num::FromBytes(q))) + " bits";

        // Key generation.  The first 20 bytes drawn are XKEY, or the top of
        // the 64 extra bits' number c.
        {
            const KnownRandom known = SeededRandom();
            auto start = Heap(known.context);
            auto random = Heap(known.context);
            auto pub = Heap(XQ_DSA_PUBLIC_KEY_SIZE);
            auto priv = Heap(XQ_DSA_PRIVATE_KEY_SIZE);
            Row row{.name = "XQ_DSAKeyGen" + tag};
            row.secrets.Add("drawn bytes", known.next);
            row.call = [=](bool fail) {
                *random = *start;
                return XQ_DSAKeyGen(As<const DsaParams>(fail ? degenerate : params), random->data(),
                                    As<DsaPublicKey>(pub), As<DsaPrivateKey>(priv));
            };
            row.after = [=](Secrets &s) {
                AddDsaSecret(s, "x", num::FromBytes(Slice(*priv, 768, 256)), q);
            };
            rows.push_back(std::move(row));
        }

        // Signing a 20-byte representative with a key made here.
        {
            auto pub = Heap(XQ_DSA_PUBLIC_KEY_SIZE);
            auto priv = Heap(XQ_DSA_PRIVATE_KEY_SIZE);
            Bytes keyRandom = SeededRandom().context;
            Ok(XQ_DSAKeyGen(As<const DsaParams>(params), keyRandom.data(), As<DsaPublicKey>(pub),
                            As<DsaPrivateKey>(priv)));
            const num::Words x = num::FromBytes(Slice(*priv, 768, 256));
            const KnownRandom known = SeededRandom();
            auto start = Heap(known.context);
            auto random = Heap(known.context);
            auto data = Heap(RandomBytes(Rng(), 20));
            auto sig = Heap(XQ_DSA_SIGNATURE_SIZE);
            Row row{.name = "XQ_DSASign" + tag};
            AddDsaSecret(row.secrets, "x", x, q);
            row.secrets.Add("drawn bytes", known.next);
            row.call = [=](bool fail) {
                *random = *start;
                return XQ_DSASign(As<DsaSignature>(sig), random->data(), data->data(),
                                  fail ? 257 : 20, As<const DsaPrivateKey>(priv));
            };
            row.after = [=](Secrets &s) {
                using namespace num;
                const Words Q = FromBytes(q);
                const Words r = FromBytes(Slice(*sig, 0, 256));
                const Words sv = FromBytes(Slice(*sig, 256, 256));
                const Words m = Mod(FromBytes(*data), Q);
                const Words xr = Mod(Mul(x, r), Q);
                const Words ks = Mod(Add(m, xr), Q);  // k s = m + x r
                const Words k = Mod(Mul(ks, ModInverse(sv, Q)), Q);
                AddDsaSecret(s, "k", k, q);
                AddDsaSecret(s, "k^-1", ModInverse(k, Q), q);
                AddDsaSecret(s, "x r mod q", xr, q);
                AddDsaSecret(s, "m + x r mod q", ks, q);
            };
            rows.push_back(std::move(row));
        }
    }

    // Parameters and key in one call, by both methods (at the largest sizes
    // with LargeRows).
    struct Generation {
        std::uint32_t method, pBits, qBits;
    };
    std::vector<Generation> generations = {{1, 512, 160}, {2, 512, 160}};
    if (LargeRows()) generations.insert(generations.end(), {{1, 1024, 160}, {2, 2048, 256}});
    for (const Generation &g : generations) {
        const std::uint32_t method = g.method, pBits = g.pBits, qBits = g.qBits;
        const KnownRandom known = SeededRandom();
        auto start = Heap(known.context);
        auto random = Heap(known.context);
        auto methods = std::make_shared<std::vector<std::uint32_t>>(
            std::vector<std::uint32_t>{method, 0});  // the second: refused at once
        auto pub = Heap(XQ_DSA_PUBLIC_KEY_SIZE);
        auto priv = Heap(XQ_DSA_PRIVATE_KEY_SIZE);
        Row row{.name = "XQ_DSAParamsKeyGen method " + std::to_string(method) + ", p " +
                        std::to_string(pBits) + " bits, q " + std::to_string(qBits) + " bits"};
        row.call = [=](bool fail) {
            *random = *start;
            return XQ_DSAParamsKeyGen(&(*methods)[fail ? 1 : 0], random->data(), nullptr, nullptr,
                                      pBits, qBits, As<DsaPublicKey>(pub), As<DsaPrivateKey>(priv));
        };
        row.after = [=](Secrets &s) {
            AddDsaSecret(s, "x", num::FromBytes(Slice(*priv, 768, 256)), Slice(*priv, 256, 256));
        };
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Row> DhRows() {
    std::vector<Row> rows;
    struct Case {
        const DhParamsHex *group;
        std::uint32_t bits;  // length of the private value
    };
    for (Case c : {Case{&kStackScanDh1024, 160}, Case{&kStackScanDh2048, 256},
                   Case{&kStackScanDh2048, 2047}}) {
        const Bytes p = FromHex(c.group->p);
        Bytes paramsBytes = Concat({Field256(p), Field256(FromHex(c.group->g))});
        paramsBytes.resize(XQ_DH_PARAMS_SIZE, 0);  // no fixed private length
        auto params = Heap(paramsBytes);
        const std::string tag = " p " + std::to_string(8 * p.size()) + " bits, x " +
                                std::to_string(c.bits) + " bits";
        const std::uint32_t bits = c.bits;

        // Key generation: x is drawn as (bits + 7) / 8 bytes.
        {
            const KnownRandom known = SeededRandom();
            auto start = Heap(known.context);
            auto random = Heap(known.context);
            auto pub = Heap(256);
            auto priv = Heap(256);
            Row row{.name = "XQ_DHKeyGen" + tag};
            row.secrets.Add("drawn bytes",
                            Bytes(known.next.begin(),
                                  known.next.begin() + std::min<std::size_t>((bits + 7) / 8, 20)));
            row.call = [=](bool fail) {
                *random = *start;
                return XQ_DHKeyGen(As<const DHParams>(params), random->data(), fail ? 0 : bits,
                                   pub->data(), priv->data());
            };
            row.after = [=](Secrets &s) { s.Add("x", Slice(*priv, 0, 256)); };
            rows.push_back(std::move(row));
        }

        // Derivation with a key pair and a peer value made here.
        {
            auto own = Heap(256);
            auto peer = Heap(256);
            Bytes ownPublic(256), peerPrivate(256);
            Bytes random = SeededRandom().context;
            Ok(XQ_DHKeyGen(As<const DHParams>(params), random.data(), bits, ownPublic.data(),
                           own->data()));
            Ok(XQ_DHKeyGen(As<const DHParams>(params), random.data(), bits, peer->data(),
                           peerPrivate.data()));
            Bytes secret(256);
            std::uint32_t secretLen = 0;
            Ok(XQ_DHKeyDerive(As<const DHParams>(params), secret.data(), &secretLen, peer->data(),
                              own->data()));
            auto zero = Heap(256);
            auto out = Heap(256);
            auto len = std::make_shared<std::uint32_t>(0);
            Row row{.name = "XQ_DHKeyDerive" + tag};
            row.secrets.Add("x", Slice(*own, 0, 256));
            const Bytes k(secret.end() - secretLen, secret.end());
            row.secrets.Add("shared secret", k);
            row.secrets.Add("shared secret, Montgomery form mod p", num::MontgomeryForm(k, p));
            row.call = [=](bool fail) {
                return XQ_DHKeyDerive(As<const DHParams>(params), out->data(), len.get(),
                                      (fail ? zero : peer)->data(), own->data());
            };
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace xqtest
