// Decimal check value over text (340).  Characters are turned into 4-bit
// nibbles by a fixed character code, the nibbles are packed into 8-byte
// blocks and chained Matyas-Meyer-Oseas style with the chaining value as the
// DES key, H = E(H, x) ^ x; the final H is printed as 24 decimal digits that
// carry two mod-97 check numbers.
#include <array>
#include <cstring>

#include "des/des.h"
#include "digest/des_digest.h"
#include "frame/frame.h"

namespace xq {
namespace {

// One or two nibbles per character; count 0 marks a character outside the
// code.  Digits give their value; every other character gives a prefix
// nibble (A to F) and a second nibble from its place in a group of six (or
// eight for the F0 group).  Lower-case letters code as upper-case.
struct NibbleCode {
    std::uint8_t count;
    std::uint8_t first;
    std::uint8_t second;
};

constexpr std::array<NibbleCode, 256> MakeNibbleCode() {
    std::array<NibbleCode, 256> code{};
    for (int c = '0'; c <= '9'; ++c)
        code[c] = {1, static_cast<std::uint8_t>(c - '0'), 0};
    struct Group {
        const char *chars;
        std::uint8_t prefix;
        std::uint8_t base;
    };
    constexpr Group kGroups[] = {
        {"ABCDEF", 0xA, 0xA}, {"GHIJKL", 0xB, 0xA},   {"MNOPQR", 0xC, 0xA},
        {"STUVWX", 0xD, 0xA}, {"YZ.*/,", 0xE, 0xA},   {"?:()'\r\n ", 0xF, 0x0},
        {"@+-&=%", 0xF, 0xA},
    };
    for (const Group &g : kGroups) {
        for (int i = 0; g.chars[i] != '\0'; ++i) {
            const auto c = static_cast<unsigned char>(g.chars[i]);
            const NibbleCode entry{2, g.prefix, static_cast<std::uint8_t>(g.base + i)};
            code[c] = entry;
            if (c >= 'A' && c <= 'Z') code[c - 'A' + 'a'] = entry;
        }
    }
    return code;
}

constexpr std::array<NibbleCode, 256> kNibbleCode = MakeNibbleCode();
static_assert(kNibbleCode['7'].count == 1 && kNibbleCode['7'].first == 7);
static_assert(kNibbleCode['a'].first == 0xA && kNibbleCode['a'].second == 0xA);
static_assert(kNibbleCode['Z'].first == 0xE && kNibbleCode['Z'].second == 0xB);
static_assert(kNibbleCode[' '].first == 0xF && kNibbleCode[' '].second == 0x7);
static_assert(kNibbleCode['%'].first == 0xF && kNibbleCode['%'].second == 0xF);
static_assert(kNibbleCode['#'].count == 0 && kNibbleCode['{'].count == 0);

void PutNibble(std::uint8_t block[8], std::uint32_t index, std::uint8_t nibble) {
    if (index % 2 == 0)
        block[index / 2] = static_cast<std::uint8_t>(nibble << 4);
    else
        block[index / 2] = static_cast<std::uint8_t>(block[index / 2] | nibble);
}

struct Scratch {
    DesSchedule schedule;
    std::uint8_t t[8];
};

// H = E(H, x) ^ x: the chaining value is the key.
void Compress(std::uint8_t h[8], const std::uint8_t x[8], Scratch &w) {
    DesCryptBlock(w.t, x, DesMakeEncryptSchedule(h, &w.schedule));
    for (int i = 0; i < 8; ++i) h[i] = static_cast<std::uint8_t>(w.t[i] ^ x[i]);
}

void Push(CheckValueState *s, std::uint8_t nibble, Scratch &w) {
    PutNibble(s->pending, s->nibbles, nibble);
    if (++s->nibbles == 16) {
        Compress(s->h, s->pending, w);
        s->nibbles = 0;
        std::memset(s->pending, 0, sizeof s->pending);
    }
}

// Five decimal digits of a word of 10000 to 75535.
void PutWord(char *text, unsigned long value) {
    for (int i = 4; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// A check number of 0 to 96 in two places, a space before a single digit.
void PutCheck(char *text, unsigned value) {
    text[0] = value < 10 ? ' ' : static_cast<char>('0' + value / 10);
    text[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

std::uint32_t CheckValueInit(void *state) {
    auto *s = static_cast<CheckValueState *>(state);
    s->nibbles = 0;
    std::memset(s->pending, 0, sizeof s->pending);
    StoreBE32(s->h, XQ_CHECKVALUE_DEFAULT_HALF);
    StoreBE32(s->h + 4, XQ_CHECKVALUE_DEFAULT_HALF);
    return XQ_OK;
}

std::uint32_t CheckValueUpdate(void *state, const std::uint8_t *data, std::uint32_t length) {
    auto *s = static_cast<CheckValueState *>(state);
    Wiped<Scratch> w;
    for (std::uint32_t i = 0; i < length; ++i) {
        const NibbleCode &code = kNibbleCode[data[i]];
        if (code.count == 0) return XQ_ERR_DIGEST_INPUT;
        Push(s, code.first, *w);
        if (code.count == 2) Push(s, code.second, *w);
    }
    return XQ_OK;
}

std::uint32_t CheckValueFinal(void *state, std::uint8_t *out, std::uint32_t *outLen) {
    auto *s = static_cast<CheckValueState *>(state);
    {
        Wiped<Scratch> w;
        if (s->nibbles > 0) {
            // Complete the block with zero nibbles.
            const std::uint32_t used = (s->nibbles + 1) / 2;
            std::memset(s->pending + used, 0, 8 - used);
            Compress(s->h, s->pending, *w);
            s->nibbles = 0;
        }
    }
    // Four 16-bit numbers w0..w3 (big-endian, each plus 10000: five digits)
    // and two check numbers c1 = w0 w1 mod 97, c2 = w2 w3 mod 97 read as
    // ten-digit decimals.
    unsigned long word[4];
    for (int i = 0; i < 4; ++i)
        word[i] = 10000ul + ((static_cast<unsigned long>(s->h[2 * i]) << 8) | s->h[2 * i + 1]);
    const auto c1 = static_cast<unsigned>(
        (static_cast<std::uint64_t>(word[0]) * 100000u + word[1]) % 97u);
    const auto c2 = static_cast<unsigned>(
        (static_cast<std::uint64_t>(word[2]) * 100000u + word[3]) % 97u);
    // The text "%lu%lu%2u%lu%lu%2u": each word is 10000 to 75535, so always
    // five digits; a check number is 0 to 96, right-aligned in two places.
    char text[24];
    PutWord(text, word[0]);
    PutWord(text + 5, word[1]);
    PutCheck(text + 10, c1);
    PutWord(text + 12, word[2]);
    PutWord(text + 17, word[3]);
    PutCheck(text + 22, c2);
    // Two characters a byte: the first as the high nibble (a space, the
    // padding of a one-digit check number, counts as 0), the second as a digit.
    for (int i = 0; i < 12; ++i)
        out[i] = static_cast<std::uint8_t>(((text[2 * i] << 4) & 0xF0) | (text[2 * i + 1] - '0'));
    *outLen = 12;
    Wipe(text, sizeof text);
    Wipe(word, sizeof word);
    // H, the key of the last DES pass, is cleared; the last block stays, as
    // in every other digest state after Final.
    Wipe(s->h, sizeof s->h);
    return XQ_OK;
}

// The vector is text in the same code, read as the first block of a message:
// it must give exactly 16 nibbles.  A text that starts with "0", "1", "=" or
// "%", or runs on past the 16th nibble, still sets H but is reported.  When
// the 16th nibble is the first of a pair, the second starts the message.
std::uint32_t CheckValueSetVector(void *state, const std::uint8_t *first,
                                  const std::uint8_t * /*second*/, std::uint32_t length) {
    auto *s = static_cast<CheckValueState *>(state);
    std::uint8_t block[8] = {};
    std::uint32_t got = 0;
    int leftover = -1;
    std::uint32_t i = 0;
    for (; i < length && got < 16; ++i) {
        const NibbleCode &code = kNibbleCode[first[i]];
        if (code.count == 0) return XQ_ERR_DIGEST_VECTOR;
        PutNibble(block, got++, code.first);
        if (code.count == 2) {
            if (got < 16)
                PutNibble(block, got++, code.second);
            else
                leftover = code.second;
        }
    }
    if (got < 16) return XQ_ERR_DIGEST_VECTOR;
    std::memcpy(s->h, block, 8);
    std::memset(s->pending, 0, sizeof s->pending);
    s->nibbles = 0;
    if (leftover >= 0) {
        s->pending[0] = static_cast<std::uint8_t>(leftover << 4);
        s->nibbles = 1;
    }
    const std::uint8_t lead = first[0];
    if (i < length || lead == '0' || lead == '1' || lead == '=' || lead == '%')
        return XQ_ERR_DIGEST_VECTOR;
    return XQ_OK;
}

}  // namespace xq
