#include "pem.h"

#include <string_view>
#include <vector>

#include "failure.h"

namespace xqcli {

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 64;

// The value of a base64 character, or -1.
constexpr int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
static_assert(Sextet('A') == 0 && Sextet('/') == 63 && Sextet('=') == -1);

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The text split at line feeds, each line without its trailing blanks and
// carriage return.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

std::string Shown(char c) {
    if (c > ' ' && c < 0x7F) return std::string("'") + c + "'";
    static const char kDigits[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    return std::string("the byte 0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

}  // namespace

bool LooksLikePem(std::span<const std::uint8_t> data) {
    std::string_view text(reinterpret_cast<const char *>(data.data()), data.size());
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\n')) text.remove_prefix(1);
    return text.starts_with(kBegin);
}

PemBlock ReadPem(std::span<const std::uint8_t> data, const std::string &source) {
    const auto fail = [&source](const std::string &sentence) { FailData(source + ": " + sentence); };
    const std::string_view text(reinterpret_cast<const char *>(data.data()), data.size());
    const std::vector<std::string_view> lines = Lines(text);

    std::size_t i = 0;
    while (i < lines.size() && lines[i].empty()) ++i;
    if (i == lines.size() || !lines[i].starts_with(kBegin))
        fail("the PEM data does not start with a '-----BEGIN' line");
    const std::string_view begin = lines[i];
    if (begin.size() <= kBegin.size() + kDashes.size() || !begin.ends_with(kDashes))
        fail("the PEM line '" + std::string(begin) + "' is malformed");
    PemBlock block;
    block.label = begin.substr(kBegin.size(), begin.size() - kBegin.size() - kDashes.size());

    // The base64 characters (a secret key's, held as such) and the line of
    // each, for messages.
    SecretText chars;
    chars.value().reserve(text.size());
    std::vector<std::size_t> lineOf;
    lineOf.reserve(text.size());
    for (++i; i < lines.size() && !lines[i].starts_with(kEnd); ++i) {
        const std::string_view line = lines[i];
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view name = line.substr(0, colon);
            if (name == "Proc-Type" && line.find("ENCRYPTED") != std::string_view::npos)
                fail("the key is encrypted under a password (OpenSSL's traditional PEM "
                     "encryption); xq imports unencrypted keys only: decrypt it first (openssl "
                     "pkey -in KEY -out PLAIN)");
            fail("the PEM header '" + std::string(name) + "' on line " + std::to_string(i + 1) +
                 " is not supported");
        }
        if (line.empty()) fail("line " + std::to_string(i + 1) + " inside the PEM block is empty");
        for (const char c : line) {
            chars.value().push_back(c);
            lineOf.push_back(i + 1);
        }
    }
    if (i == lines.size()) fail("the PEM block has no '-----END' line");
    const std::string end = std::string(kEnd) + block.label + std::string(kDashes);
    if (lines[i] != end)
        fail("the PEM line '" + std::string(lines[i]) + "' does not end the block begun by '" +
             std::string(begin) + "'");
    for (++i; i < lines.size(); ++i)
        if (!lines[i].empty())
            fail("text follows the PEM block on line " + std::to_string(i + 1) +
                 " (a key file holds one block)");

    if (chars.size() == 0) fail("the PEM block holds no data");
    std::size_t padding = 0;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const char c = chars.value()[k];
        if (c == '=') {
            ++padding;
        } else if (Sextet(c) < 0) {
            fail(Shown(c) + " on line " + std::to_string(lineOf[k]) + " is not a base64 character");
        } else if (padding > 0) {
            fail("'=' on line " + std::to_string(lineOf[k - 1]) + " is inside the base64 text");
        }
    }
    if (chars.size() % 4 != 0)
        fail("the base64 text is " + std::to_string(chars.size()) +
             " characters long, not a whole number of 4-character groups (is it cut short?)");
    if (padding > 2) fail("the base64 text ends in " + std::to_string(padding) + " '=' signs");

    const std::size_t count = chars.size() - padding;
    block.der.value().reserve(count * 3 / 4);
    std::uint32_t bits = 0;
    unsigned held = 0;
    for (std::size_t k = 0; k < count; ++k) {
        bits = (bits << 6 | static_cast<std::uint32_t>(Sextet(chars.value()[k]))) & 0xFFFFFF;
        held += 6;
        if (held >= 8) {
            held -= 8;
            block.der.value().push_back(static_cast<std::uint8_t>(bits >> held));
        }
    }
    if ((bits & ((1u << held) - 1)) != 0)
        fail("the base64 text is not in its canonical form (bits set after the last byte)");
    return block;
}

SecretBytes WritePem(std::string_view label, std::span<const std::uint8_t> der) {
    const std::size_t encoded = (der.size() + 2) / 3 * 4;
    const std::size_t lines = (encoded + kLineLength - 1) / kLineLength;
    SecretBytes out;
    std::vector<std::uint8_t> &text = out.value();
    text.reserve(2 * (label.size() + 16) + encoded + lines);
    const auto put = [&text](std::string_view s) {
        for (const char c : s) text.push_back(static_cast<std::uint8_t>(c));
    };
    put(kBegin), put(label), put(kDashes), put("\n");
    std::size_t column = 0;
    for (std::size_t k = 0; k < der.size(); k += 3) {
        const std::size_t take = der.size() - k < 3 ? der.size() - k : 3;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) group = group << 8 | (j < take ? der[k + j] : 0u);
        for (std::size_t j = 0; j < 4; ++j) {
            text.push_back(j <= take ? static_cast<std::uint8_t>(kAlphabet[(group >> (18 - 6 * j)) & 63])
                                     : std::uint8_t{'='});
            if (++column == kLineLength) {
                text.push_back('\n');
                column = 0;
            }
        }
    }
    if (column != 0) text.push_back('\n');
    put(kEnd), put(label), put(kDashes), put("\n");
    return out;
}

}  // namespace xqcli
