// A strict reader and writer of DER (ITU-T X.690, distinguished encoding
// rules) for the key files the tool exchanges with other software.
//
// The reader accepts exactly one encoding of every value: definite lengths
// in their shortest form, INTEGERs without a needless leading byte, single-
// byte tags.  Anything else ends the run as bad data (exit status 1) with a
// sentence that names the source and the element: the BER forms that DER
// forbids (indefinite lengths, long-form lengths that fit a shorter form)
// are refused, not repaired, so that a file is read the same way by every
// strict reader.
#ifndef XQ_TOOLS_DER_H
#define XQ_TOOLS_DER_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xqcli {

// Universal tags, and the context-specific tag [0] of a constructed element.
constexpr std::uint8_t kDerInteger = 0x02;
constexpr std::uint8_t kDerBitString = 0x03;
constexpr std::uint8_t kDerOctetString = 0x04;
constexpr std::uint8_t kDerNull = 0x05;
constexpr std::uint8_t kDerOid = 0x06;
constexpr std::uint8_t kDerSequence = 0x30;
constexpr std::uint8_t kDerContext0 = 0xA0;

class DerReader {
public:
    // `source` names the data in messages ("key.der"); `within` names the
    // element whose content this is ("the key").
    DerReader(std::span<const std::uint8_t> data, std::string source, std::string within);

    bool AtEnd() const { return data_.empty(); }
    // The tag of the next element; none left is a failure naming `what`.
    std::uint8_t PeekTag(std::string_view what) const;
    // The next element, which must carry `tag`: its content, the reader
    // moved past it.  `what` names it ("the modulus").
    std::span<const std::uint8_t> Take(std::uint8_t tag, std::string_view what);
    // The next element of any tag (skipped, or counted).
    std::span<const std::uint8_t> TakeAny(std::string_view what);
    // A reader over the content of the next element, which must carry `tag`.
    DerReader Enter(std::uint8_t tag, std::string_view what);
    // A non-negative INTEGER: its value big-endian without leading zero
    // bytes (empty for zero).  A negative one is refused.
    std::span<const std::uint8_t> TakeUnsigned(std::string_view what);
    // A non-negative INTEGER below 2^32 (a version number).
    std::uint32_t TakeSmall(std::string_view what);
    // Nothing may follow the elements read: otherwise a failure that says
    // how many bytes are left over in `within`.
    void ExpectEnd() const;

    // Ends the run: "<source>: <sentence>".
    [[noreturn]] void Fail(const std::string &sentence) const;

private:
    std::span<const std::uint8_t> data_;
    std::string source_;
    std::string within_;
};

// Appends one element: `tag`, its length in the shortest form, `content`.
// The vector should have room reserved, so that secret content is never
// left behind in a buffer given up by a reallocation.
void DerPut(std::vector<std::uint8_t> &out, std::uint8_t tag, std::span<const std::uint8_t> content);
// Appends the INTEGER of the non-negative number `value` (big-endian,
// leading zero bytes allowed), in its minimal encoding.
void DerPutUnsigned(std::vector<std::uint8_t> &out, std::span<const std::uint8_t> value);

// An OBJECT IDENTIFIER's content in dotted decimal ("1.2.840.113549.1.1.1"),
// for messages; "an unreadable identifier" when it is malformed.
std::string DerOidText(std::span<const std::uint8_t> content);

}  // namespace xqcli

#endif  // XQ_TOOLS_DER_H
