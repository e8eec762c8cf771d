#include "der.h"

#include "failure.h"

namespace xqcli {

namespace {

std::string TagName(std::uint8_t tag) {
    switch (tag) {
    case kDerInteger: return "an INTEGER";
    case kDerBitString: return "a BIT STRING";
    case kDerOctetString: return "an OCTET STRING";
    case kDerNull: return "a NULL";
    case kDerOid: return "an OBJECT IDENTIFIER";
    case kDerSequence: return "a SEQUENCE";
    case kDerContext0: return "a [0] element";
    default: {
        static const char kDigits[] = "0123456789abcdef";
        return std::string("an element of tag 0x") + kDigits[tag >> 4] + kDigits[tag & 15];
    }
    }
}

std::string Bytes(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// The longest content the reader takes: far beyond any key, and within
// 32 bits everywhere.
constexpr std::size_t kMaxLengthBytes = 3;

}  // namespace

DerReader::DerReader(std::span<const std::uint8_t> data, std::string source, std::string within)
    : data_(data), source_(std::move(source)), within_(std::move(within)) {}

void DerReader::Fail(const std::string &sentence) const { FailData(source_ + ": " + sentence); }

std::uint8_t DerReader::PeekTag(std::string_view what) const {
    if (data_.empty())
        Fail(within_ + " ends where " + std::string(what) + " should begin");
    return data_[0];
}

std::span<const std::uint8_t> DerReader::TakeAny(std::string_view what) {
    const std::string name(what);
    const std::uint8_t tag = PeekTag(what);
    if ((tag & 0x1F) == 0x1F) Fail(name + " has a multi-byte tag, which no key format uses");
    if (data_.size() < 2) Fail("the data ends inside " + name);
    std::size_t length = data_[1];
    std::size_t header = 2;
    if (length == 0x80)
        Fail(name + " has an indefinite length, which DER does not allow");
    if (length > 0x80) {
        const std::size_t count = length & 0x7F;
        if (count > kMaxLengthBytes) Fail(name + " is longer than any key file could be");
        if (data_.size() < 2 + count) Fail("the data ends inside the length of " + name);
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = length << 8 | data_[2 + i];
        if (data_[2] == 0 || length < 0x80)
            Fail(name + " has a length not in its shortest form, which DER does not allow");
        header += count;
    }
    if (data_.size() - header < length)
        Fail("the data ends inside " + name + " (" + Bytes(length) + " announced, " +
             std::to_string(data_.size() - header) + " present)");
    const std::span<const std::uint8_t> content = data_.subspan(header, length);
    data_ = data_.subspan(header + length);
    return content;
}

std::span<const std::uint8_t> DerReader::Take(std::uint8_t tag, std::string_view what) {
    const std::uint8_t found = PeekTag(what);
    if (found != tag)
        Fail(std::string(what) + " should be " + TagName(tag) + " but is " + TagName(found));
    return TakeAny(what);
}

DerReader DerReader::Enter(std::uint8_t tag, std::string_view what) {
    return DerReader(Take(tag, what), source_, std::string(what));
}

std::span<const std::uint8_t> DerReader::TakeUnsigned(std::string_view what) {
    const std::string name(what);
    std::span<const std::uint8_t> value = Take(kDerInteger, what);
    if (value.empty()) Fail(name + " is an INTEGER without content");
    if (value.size() > 1 && ((value[0] == 0 && value[1] < 0x80) || (value[0] == 0xFF && value[1] >= 0x80)))
        Fail(name + " has a needless leading byte, which DER does not allow");
    if (value[0] & 0x80) Fail(name + " is negative");
    while (!value.empty() && value[0] == 0) value = value.subspan(1);
    return value;
}

std::uint32_t DerReader::TakeSmall(std::string_view what) {
    const std::span<const std::uint8_t> value = TakeUnsigned(what);
    if (value.size() > 4) Fail(std::string(what) + " is far too large");
    std::uint32_t number = 0;
    for (const std::uint8_t b : value) number = number << 8 | b;
    return number;
}

void DerReader::ExpectEnd() const {
    if (!data_.empty()) Fail(Bytes(data_.size()) + " too many at the end of " + within_);
}

namespace {

void PutHeader(std::vector<std::uint8_t> &out, std::uint8_t tag, std::size_t length) {
    out.push_back(tag);
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    std::uint8_t bytes[sizeof length];
    std::size_t count = 0;
    for (std::size_t rest = length; rest != 0; rest >>= 8) bytes[count++] = static_cast<std::uint8_t>(rest);
    out.push_back(static_cast<std::uint8_t>(0x80 | count));
    while (count > 0) out.push_back(bytes[--count]);
}

}  // namespace

void DerPut(std::vector<std::uint8_t> &out, std::uint8_t tag, std::span<const std::uint8_t> content) {
    PutHeader(out, tag, content.size());
    out.insert(out.end(), content.begin(), content.end());
}

void DerPutUnsigned(std::vector<std::uint8_t> &out, std::span<const std::uint8_t> value) {
    while (!value.empty() && value[0] == 0) value = value.subspan(1);
    // Zero is one zero byte; a leading zero byte keeps a number whose top
    // bit is set positive.
    const bool pad = value.empty() || (value[0] & 0x80) != 0;
    PutHeader(out, kDerInteger, value.size() + pad);
    if (pad) out.push_back(0);
    out.insert(out.end(), value.begin(), value.end());
}

std::string DerOidText(std::span<const std::uint8_t> content) {
    std::string text;
    std::uint64_t arc = 0;
    bool first = true, inArc = false;
    for (const std::uint8_t b : content) {
        if (!inArc && b == 0x80) return "an unreadable identifier";  // a padded subidentifier
        if (arc >> 57) return "an unreadable identifier";
        arc = arc << 7 | (b & 0x7F);
        inArc = (b & 0x80) != 0;
        if (inArc) continue;
        if (first) {
            const std::uint64_t top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
            text.append(std::to_string(top)).append(1, '.').append(std::to_string(arc - 40 * top));
            first = false;
        } else {
            text.append(1, '.').append(std::to_string(arc));
        }
        arc = 0;
    }
    if (first || inArc) return "an unreadable identifier";
    return text;
}

}  // namespace xqcli
