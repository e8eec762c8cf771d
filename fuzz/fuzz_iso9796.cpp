// ISO/IEC 9796 signatures with message recovery.  Verification and
// recovery with signatures of 0 to 300 arbitrary bytes, with signatures
// made here from a fuzzer-chosen block (so that the redundancy, indicator
// and length tests see chosen contents behind a valid RSA layer), and with
// real signatures damaged; keys of any length and hostile public records.
// Signing (plain records of every layout, blobs) of messages of 0 to 300
// bytes, then verification of the result.  Model: common/iso9796_model.h
// (the standard's steps on OpenSSL's BIGNUM): the same status, the same
// bytes in out and *outLen, on failure as well.
#include <xq32.h>

#include <openssl/bn.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/blob_model.h"
#include "common/fuzz.h"
#include "common/iso9796_model.h"
#include "common/rsa_model.h"

namespace {

using namespace xqfuzz;

std::vector<KeyRecords> gKeys;
std::vector<Bn> gD;  // each key's d

constexpr std::uint32_t kIsoLengths[] = {514, 642, 644, 1154, 1410, 552, 680, 682, 1192, 1448};

// Mostly the 512-bit key: private operations of full width are slow under
// the sanitizers.
std::size_t PickKey(FuzzedDataProvider &in) {
    const unsigned r = in.ConsumeIntegralInRange<unsigned>(0, 15);
    return r < 11 ? 0 : r < 15 ? 1 : 2;
}

Bytes Field(const Bytes &record, std::size_t offset) {
    return Bytes(record.begin() + static_cast<std::ptrdiff_t>(offset),
                 record.begin() + static_cast<std::ptrdiff_t>(offset + 256));
}

// x^d mod n for a real key, as a 256-byte field.
Bytes PrivateOp(std::size_t key, const Bytes &x) {
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
    const Bytes n = Field(gKeys[key].records[0], 2);
    const Bn v = BnOf(x.data(), x.size());
    const Bn m = BnOf(n.data(), n.size());
    const Bn r = ModExp(Mod(v.get(), m.get(), ctx.get()).get(), gD[key].get(), m.get(), ctx.get());
    Bytes out(256, 0);
    BN_bn2binpad(r.get(), out.data(), 256);
    return out;
}

void CheckVerify(const Bytes &signature, const Bytes &key) {
    Bytes out(256, 0x3C);
    std::uint32_t outLen = 0xC3C3C3C3u;
    const IsoVerifyResult want = IsoVerifyModel(signature, key, out, outLen);
    const Bytes sig = signature, k = key;  // exact sizes, so ASan sees overreads
    const std::uint32_t s =
        XQ_RSAVerify9796(out.data(), &outLen, sig.data(), static_cast<std::uint32_t>(sig.size()),
                         k.data(), static_cast<std::uint32_t>(k.size()));
    XQ_FUZZ_EQ(s, want.status);
    XQ_FUZZ_EQ(out, want.out);
    XQ_FUZZ_EQ(outLen, want.outLen);
}

// A signature over a block the fuzzer chooses: the low nibble set to 6 and
// the length forced to ks bits now and then, J = block^d, sometimes n - J.
void ChosenBlock(FuzzedDataProvider &in) {
    const std::size_t key = PickKey(in);
    const Bytes &pub = gKeys[key].records[0];
    const Bytes n = Field(pub, 2);
    const std::size_t ks = BitLength(n) - 1;
    Bytes x = TakeExactly(in, 256);
    if (in.ConsumeBool()) IsoAt(x, 1) = static_cast<std::uint8_t>((IsoAt(x, 1) & 0xF0) | 6);
    if (in.ConsumeBool()) {
        // Exactly ks bits: clear everything above bit ks - 1 and set it.
        for (std::size_t bit = ks; bit < 2048; ++bit)
            x[255 - bit / 8] &= static_cast<std::uint8_t>(~(1u << (bit % 8)));
        x[255 - (ks - 1) / 8] |= static_cast<std::uint8_t>(1u << ((ks - 1) % 8));
    }
    if (in.ConsumeBool()) {
        // A valid redundancy block for a message and indicator of choice,
        // then a few bytes changed.
        const Bytes message = TakeBytes(in, 40);
        Bytes block;
        if (IsoSignBlock(message, n, &block) == XQ_OK) {
            x = block;
            const int writes = in.ConsumeIntegralInRange<int>(0, 3);
            for (int i = 0; i < writes; ++i)
                x[in.ConsumeIntegralInRange<std::size_t>(0, 255)] ^=
                    in.ConsumeIntegral<std::uint8_t>();
        }
    }
    Bytes sig = PrivateOp(key, x);
    if (in.ConsumeBool()) sig = IsoComplement(n, sig);
    const std::size_t skip = in.ConsumeIntegralInRange<std::size_t>(0, 256);
    CheckVerify(Bytes(sig.begin() + static_cast<std::ptrdiff_t>(skip), sig.end()), pub);
}

// A number right-aligned in the 256-byte field at offset.
void Put(Bytes &record, std::size_t offset, const Bytes &value) {
    std::copy(value.begin(), value.end(),
              record.begin() + static_cast<std::ptrdiff_t>(offset + 256 - value.size()));
}

// A public record with fields of any size, or a key of another length.
Bytes HostileKey(FuzzedDataProvider &in) {
    std::uint32_t length = XQ_RSA_PUBLIC_KEY_SIZE;
    if (OneIn(in, 4)) length = kIsoLengths[in.ConsumeIntegralInRange<std::size_t>(0, 9)];
    if (OneIn(in, 16)) length = in.ConsumeIntegralInRange<std::uint32_t>(0, 1500);
    Bytes key(length, 0);
    if (length >= 514) {
        Put(key, 2, TakeBytes(in, OneIn(in, 4) ? 256 : 16));
        Put(key, 258, TakeBytes(in, OneIn(in, 4) ? 256 : 4));
    }
    return key;
}

void Verify(FuzzedDataProvider &in) {
    const Bytes key = OneIn(in, 4) ? HostileKey(in) : gKeys[PickKey(in)].records[0];
    const Bytes sig = TakeBytes(in, 300);
    CheckVerify(sig, key);
}

// Signing with a plain record or a blob, then verifying the signature.
void Sign(FuzzedDataProvider &in) {
    const std::size_t key = PickKey(in);
    const bool blob = OneIn(in, 3);
    const Bytes message = TakeBytes(in, OneIn(in, 8) ? 300 : 40);
    Bytes keyBytes;
    std::string password;
    bool realKey = true;  // the key's own record or blob, undamaged
    if (!blob) {
        const std::uint32_t length = kIsoLengths[in.ConsumeIntegralInRange<std::size_t>(0, 9)];
        const RecordLayout *layout = FindLayout(length);
        keyBytes = layout != nullptr ? gKeys[key].records[layout - kLayouts + 1] : Bytes(length, 0);
        if (layout != nullptr && OneIn(in, 8)) {
            const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, keyBytes.size() - 1);
            keyBytes[at] ^= in.ConsumeIntegral<std::uint8_t>();
            realKey = false;
        }
    } else {
        const BlobFormat &f = kBlobFormats[in.ConsumeIntegralInRange<std::size_t>(0, 4)];
        password = TakePassword(in);
        keyBytes = BuildBlob(gKeys[key].records[FindLayout(f.record) - kLayouts + 1], f, password);
        if (OneIn(in, 8)) password = TakePassword(in);
    }

    // The model.
    IsoSignResult want;
    Bytes block;
    IsoKeyFields fields;
    bool modelled = true;
    want.status = IsoSignChecks(message, keyBytes, &block, &fields);
    if (want.status == XQ_OK) {
        const Bytes n = Field(keyBytes, fields.n);
        Bytes record = keyBytes;
        if (blob) {
            const BlobFormat *f = FindBlobFormat(static_cast<std::uint32_t>(keyBytes.size()));
            if (f == nullptr)
                want.status = XQ_ERR_PRIVKEY_LEN;
            else if (!Opens(password, keyBytes, *f))
                want.status = XQ_ERR_BAD_PASSWORD;
            else {
                record = OpenedRecord(password, keyBytes, *f);
                if (fields.enciphered && (record[258 + 255] & 1) == 0)
                    want.status = XQ_ERR_UNSUPPORTED;
            }
        }
        if (want.status == XQ_OK) want = IsoSignFinish(block, n, record, &modelled);
    }

    Bytes out(256, 0x5E);
    std::uint32_t outLen = 0xDEADBEEFu;
    const Bytes k = keyBytes, m = message;
    const std::uint32_t s =
        blob ? XQ_RSASign9796_E(out.data(), &outLen, m.data(), static_cast<std::uint32_t>(m.size()),
                                k.data(), static_cast<std::uint32_t>(k.size()), password.c_str())
             : XQ_RSASign9796(out.data(), &outLen, m.data(), static_cast<std::uint32_t>(m.size()),
                              k.data(), static_cast<std::uint32_t>(k.size()));
    XQ_FUZZ_EQ(s, want.status);
    XQ_FUZZ_EQ(k, keyBytes);
    if (s != XQ_OK) {
        XQ_FUZZ_EQ(out, Bytes(256, 0x5E));
        XQ_FUZZ_EQ(outLen, 0xDEADBEEFu);
        return;
    }
    if (!modelled) return;  // a damaged record whose J is not below n
    XQ_FUZZ_EQ(out, want.out);
    XQ_FUZZ_EQ(outLen, want.outLen);
    if (!realKey) return;
    // The real key's signature verifies and gives the message back, right-
    // aligned, and is at most n / 2.
    Bytes recovered(256, 0);
    std::uint32_t recoveredLen = 0;
    const Bytes sig(out.end() - outLen, out.end());
    XQ_FUZZ_EQ(XQ_RSAVerify9796(recovered.data(), &recoveredLen, sig.data(), outLen,
                                gKeys[key].records[0].data(), XQ_RSA_PUBLIC_KEY_SIZE),
               static_cast<std::uint32_t>(XQ_OK));
    Bytes padded(256 - message.size(), 0);
    padded.insert(padded.end(), message.begin(), message.end());
    XQ_FUZZ_EQ(recovered, padded);
    XQ_FUZZ_EQ(recoveredLen, SignificantLength(padded));
    const Bytes n = Field(gKeys[key].records[0], 2);
    XQ_FUZZ_CHECK(!(IsoComplement(n, out) < out));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    LoadProviders();
    for (const auto &k : kRsaKeys) {
        gKeys.push_back(MakeKeyRecords(k));
        gD.push_back(BnHex(k.d));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: Verify(in); break;
    case 1: ChosenBlock(in); break;
    default: Sign(in); break;
    }
    return 0;
}
