#include "dsa_der.h"

#include <cstring>

#include "der.h"

namespace xqcli {

namespace {

constexpr std::size_t kField = 256;

void TakeField(DerReader &body, std::uint8_t *field, const char *what) {
    const std::span<const std::uint8_t> value = body.TakeUnsigned(what);
    if (value.size() > kField) body.Fail(std::string(what) + " is longer than 256 bytes");
    std::memset(field, 0, kField - value.size());
    std::memcpy(field + kField - value.size(), value.data(), value.size());
}

}  // namespace

std::vector<std::uint8_t> DsaSignatureToDer(const DsaSignature &signature) {
    std::vector<std::uint8_t> integers;
    integers.reserve(2 * (kField + 4));
    DerPutUnsigned(integers, {signature.r, kField});
    DerPutUnsigned(integers, {signature.s, kField});
    std::vector<std::uint8_t> der;
    der.reserve(integers.size() + 4);
    DerPut(der, kDerSequence, integers);
    return der;
}

DsaSignature DsaSignatureFromDer(std::span<const std::uint8_t> der, const std::string &source) {
    DerReader file(der, source, "the signature");
    DerReader body = file.Enter(kDerSequence, "the signature's SEQUENCE");
    file.ExpectEnd();
    DsaSignature read{};
    TakeField(body, read.r, "r");
    TakeField(body, read.s, "s");
    body.ExpectEnd();
    return read;
}

}  // namespace xqcli
