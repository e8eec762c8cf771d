// Password-protected key blobs: every format built from the fixed keys,
// then damaged bytes, passwords of any length and content, blobs
// re-authenticated after damage (so that hostile records reach the RSA
// operation), through XQ_RSADecrypt_E, XQ_RSASign_E and XQ_RSAChgPwd_E.
// Model: the blob format of docs/formats.md built here with OpenSSL's MD5
// and DES (key derivation, CBC encipherment, CBC-MAC check value) and the
// RSA operation of common/rsa_model.h on the deciphered record.
#include <xq32.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/fuzz.h"
#include "common/blob_model.h"
#include "common/openssl_model.h"
#include "common/rsa_model.h"

namespace {

using namespace xqfuzz;

std::vector<xqfuzz::KeyRecords> gKeys;

void CheckPrivate(const Bytes &x, const Bytes &blob, const std::string &password,
                  const BlobFormat *f, bool sign) {
    xqfuzz::RsaResult want;
    if (x.empty() || x.size() > 256)
        want.status = XQ_ERR_RSA_DATA;
    else if (f == nullptr)
        want.status = XQ_ERR_PRIVKEY_LEN;
    else if (!Opens(password, blob, *f))
        want.status = XQ_ERR_BAD_PASSWORD;
    else {
        Bytes plain = blob;
        Crypt(false, password, plain, *f);
        want = xqfuzz::RsaModel(false, x, Bytes(plain.begin() + kBlobMagic, plain.begin() + static_cast<std::ptrdiff_t>(kBlobMagic + f->record)));
    }
    Bytes out(256, 0x2D);
    std::uint32_t outLen = 0xFFFFFFFFu;
    const Bytes copy = blob;
    const std::uint32_t s = (sign ? XQ_RSASign_E : XQ_RSADecrypt_E)(
        out.data(), &outLen, x.data(), static_cast<std::uint32_t>(x.size()), copy.data(),
        static_cast<std::uint32_t>(copy.size()),
        password.c_str());
    XQ_FUZZ_EQ(s, want.status);
    XQ_FUZZ_EQ(copy, blob);  // never written
    if (s != XQ_OK) {
        XQ_FUZZ_EQ(outLen, 0xFFFFFFFFu);
        XQ_FUZZ_EQ(out, Bytes(256, 0x2D));
        return;
    }
    XQ_FUZZ_EQ(out, want.out);
    XQ_FUZZ_EQ(outLen, want.outLen);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    xqfuzz::LoadProviders();
    for (const auto &k : xqfuzz::kRsaKeys) gKeys.push_back(xqfuzz::MakeKeyRecords(k));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const BlobFormat &f = kBlobFormats[in.ConsumeIntegralInRange<std::size_t>(0, 4)];
    // Mostly the 512-bit key: the full-width private operation is slow
    // under the sanitizers.
    const auto &key = gKeys[in.ConsumeIntegralInRange<unsigned>(0, 15) < 14 ? 0 : 1];
    const std::size_t index = static_cast<std::size_t>(xqfuzz::FindLayout(f.record) - xqfuzz::kLayouts) + 1;
    const std::string password = TakePassword(in);
    Bytes blob = BuildBlob(key.records[index], f, password);

    // Damage, and now and then the check value made good again under the
    // password the blob was sealed with (or under another).
    const int writes = in.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < writes; ++i)
        blob[in.ConsumeIntegralInRange<std::size_t>(0, blob.size() - 1)] ^= in.ConsumeIntegral<std::uint8_t>();
    if (writes != 0 && in.ConsumeBool()) SetCheckValue(password, blob, f);

    const std::string tried = in.ConsumeBool() ? password : TakePassword(in);
    std::uint32_t blobLen = f.length;
    if (xqfuzz::OneIn(in, 16)) blobLen = in.ConsumeIntegralInRange<std::uint32_t>(0, f.length);
    blob.resize(blobLen);  // the caller's buffer is exactly blobLen bytes
    const BlobFormat *format = nullptr;
    for (const BlobFormat &g : kBlobFormats)
        if (g.length == blobLen) format = &g;

    Bytes x = xqfuzz::TakeBytes(in, 300);
    if (x.size() > 1 && x.size() <= key.modulus.size() && in.ConsumeBool()) {
        x.resize(key.modulus.size(), 0);  // a value below n, as a key's user sends
        x[0] = static_cast<std::uint8_t>(x[0] % key.modulus[0]);
    }
    CheckPrivate(x, blob, tried, format, in.ConsumeBool());

    // Re-protection: refused with the blob untouched, or the blob the model
    // builds under the new password, which then opens.
    const std::string next = TakePassword(in);
    Bytes changed = blob;
    const std::uint32_t c = XQ_RSAChgPwd_E(changed.data(), blobLen, tried.c_str(), next.c_str());
    if (format == nullptr) {
        XQ_FUZZ_EQ(c, XQ_ERR_PRIVKEY_LEN);
    } else if (!Opens(tried, blob, *format)) {
        XQ_FUZZ_EQ(c, XQ_ERR_BAD_PASSWORD);
        XQ_FUZZ_EQ(changed, blob);
    } else {
        XQ_FUZZ_EQ(c, XQ_OK);
        Bytes want = blob;
        Crypt(false, tried, want, *format);
        Crypt(true, next, want, *format);
        SetCheckValue(next, want, *format);
        XQ_FUZZ_EQ(changed, want);
        if (!x.empty() && x.size() <= 256) CheckPrivate(x, changed, next, format, false);
    }
    if (format == nullptr) XQ_FUZZ_EQ(changed, blob);
    return 0;
}
