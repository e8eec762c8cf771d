// An RSA key as its numbers, between the key records (cmd_rsa_io.cpp) and
// the interchange formats (rsa_key_der.h), and the arithmetic that checks
// such a key and completes what a record leaves out.
//
// The arithmetic is the library's own big-number engine (src/bignum), which
// the tool links as objects of its own: the shared library exports only the
// XQ_ functions.
//
// CT: none of this is constant-time.  It runs once per command on a key the
// user holds, in a process of its own, and no timing of it reaches anyone
// else.
#ifndef XQ_TOOLS_RSA_KEY_H
#define XQ_TOOLS_RSA_KEY_H

#include <cstdint>
#include <span>
#include <string>

#include "secret.h"

namespace xqcli {

// The numbers of PKCS #1 (RFC 8017, appendix A.1), big-endian without
// leading zero bytes (zero is empty).  A public key has n and e only.
// p is the prime that the coefficient is taken modulo: qinv = q^-1 mod p.
struct RsaKey {
    bool isPrivate = false;
    SecretBytes n, e, d, p, q, dp, dq, qinv;
};

// `bytes` without its leading zero bytes.
SecretBytes Significant(std::span<const std::uint8_t> bytes);

// The length of a number in bits.
std::uint32_t BitLength(const SecretBytes &number);

// Fills in what a private key lacks from what it has, which must be p, q
// and qinv with d or with both dp and dq: n = p q; d from dp and dq by the
// Chinese remainder theorem, modulo lambda = lcm(p - 1, q - 1); e = d^-1 mod
// lambda (the smallest public exponent that fits d); dp = d mod (p - 1),
// dq = d mod (q - 1).  Numbers that allow none of this (a prime below 3, dp
// and dq that disagree modulo gcd(p - 1, q - 1), d not prime to lambda) end
// the run as bad data naming `source`.
void CompleteRsaKey(RsaKey &key, const std::string &source);

// Checks that the key is one RSA key: for a public key 0 < e < n; for a
// private key, in addition, that p and q are at least 3 and differ, and
// n = p q, d < n, d e = 1 mod lcm(p - 1, q - 1), dp = d mod (p - 1),
// dq = d mod (q - 1), qinv < p and qinv q = 1 mod p.  Whether p and q are
// prime is not tested.  n must fit 2048 bits.  A failure ends the run as
// bad data naming `source` and the first relation that fails.
void CheckRsaKey(const RsaKey &key, const std::string &source);

}  // namespace xqcli

#endif  // XQ_TOOLS_RSA_KEY_H
