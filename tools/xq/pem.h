// PEM armour (RFC 7468): DER in base64 (RFC 4648) between a BEGIN and an
// END line that name what it holds.
//
// The reader is strict: one block, the END line naming the BEGIN line's
// label, base64 lines of the standard alphabet only (any line length, LF or
// CRLF line ends, spaces and tabs at line ends tolerated), "=" padding only
// at the very end and zero bits after the last byte, white space and nothing
// else around the block.  RFC 1421 headers (Proc-Type, DEK-Info) are refused
// with a sentence that says what they mean.  Anything else ends the run as
// bad data with a sentence that names the source.
#ifndef XQ_TOOLS_PEM_H
#define XQ_TOOLS_PEM_H

#include <cstdint>
#include <span>
#include <string>

#include "secret.h"

namespace xqcli {

struct PemBlock {
    std::string label;  // "RSA PRIVATE KEY"
    SecretBytes der;
};

// Whether `data` starts, after white space, with a "-----BEGIN " line.
bool LooksLikePem(std::span<const std::uint8_t> data);

// The block in `data`; `source` names it in messages.
PemBlock ReadPem(std::span<const std::uint8_t> data, const std::string &source);

// The armoured text of `der` under `label`: lines of 64 characters, each
// ended by a line feed, as OpenSSL writes them.
SecretBytes WritePem(std::string_view label, std::span<const std::uint8_t> der);

}  // namespace xqcli

#endif  // XQ_TOOLS_PEM_H
