// DSA signatures in DER: Dss-Sig-Value ::= SEQUENCE { r INTEGER, s INTEGER }
// (RFC 3279, section 2.2.2), the form OpenSSL's d2i_DSA_SIG reads.
#ifndef XQ_TOOLS_DSA_DER_H
#define XQ_TOOLS_DSA_DER_H

#include <xq32.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xqcli {

std::vector<std::uint8_t> DsaSignatureToDer(const DsaSignature &signature);

// The signature in `der`, which must be exactly one such SEQUENCE in
// distinguished encoding (der.h) with r and s non-negative and at most 256
// bytes long; anything else ends the run as bad data, the message naming
// `source`.
DsaSignature DsaSignatureFromDer(std::span<const std::uint8_t> der, const std::string &source);

}  // namespace xqcli

#endif  // XQ_TOOLS_DSA_DER_H
