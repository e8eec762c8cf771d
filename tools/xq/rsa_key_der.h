// RSA keys in the interchange formats other software reads and writes:
//   PKCS #1 RSAPrivateKey and RSAPublicKey (RFC 8017, appendix A.1),
//     PEM labels "RSA PRIVATE KEY" and "RSA PUBLIC KEY";
//   PKCS #8 PrivateKeyInfo (RFC 5208), unencrypted, label "PRIVATE KEY";
//   SubjectPublicKeyInfo (RFC 5280, 4.1), label "PUBLIC KEY";
// the last two with the algorithm identifier rsaEncryption and NULL
// parameters (RFC 3279, 2.3.1).  Each in DER, or PEM-armoured (pem.h).
#ifndef XQ_TOOLS_RSA_KEY_DER_H
#define XQ_TOOLS_RSA_KEY_DER_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "rsa_key.h"
#include "secret.h"

namespace xqcli {

enum class RsaKeyFormat {
    kPkcs1Private,
    kPkcs8Private,
    kPkcs1Public,
    kSubjectPublicKeyInfo,
};

// The key in `data`: PEM when it starts with a BEGIN line (the label tells
// the format), DER otherwise (the structure tells it).  Only two-prime keys
// (RSAPrivateKey version 0) and PrivateKeyInfo version 0 are read; the
// attributes of a PrivateKeyInfo are skipped.  Everything else, encrypted
// keys included, ends the run as bad data naming `source`.  The numbers are
// not checked against one another (CheckRsaKey does that).
RsaKey ParseRsaKey(std::span<const std::uint8_t> data, const std::string &source);

// The DER of `key` in `format` (a private format needs a private key).
SecretBytes EncodeRsaKey(const RsaKey &key, RsaKeyFormat format);

// The PEM label of `format`.
std::string_view PemLabel(RsaKeyFormat format);

}  // namespace xqcli

#endif  // XQ_TOOLS_RSA_KEY_DER_H
