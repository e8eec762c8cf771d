// BigNum representation and the operations that need no long division:
// conversion, queries, comparison, addition, subtraction, shifts and the
// single-word operations.  Every result word is written from inputs read
// earlier (or from a private copy), so a destination may alias any input.
#include <cstddef>
#include <cstring>

#include "bignum/bignum.h"
#include "bignum/bignum_core.h"
#include "frame/frame.h"

namespace xq {

using bn::DWord;
using bn::Word;

// ---------------------------------------------------------------- conversion

BigNum *BnZero(BigNum *x) {
    for (Word &w : x->w) w = 0;
    return x;
}

// memmove tolerates overlapping storage, and a copy onto itself is skipped since it would change
// nothing.
BigNum *BnCopy(BigNum *dst, const BigNum *src) {
    if (dst != src) std::memmove(dst->w, src->w, sizeof dst->w);
    return dst;
}

// Exchanges the numbers word by word in place; when a and b are the same number every word is
// written back unchanged.
void BnSwap(BigNum *a, BigNum *b) {
    for (unsigned i = 0; i < kBnWords; ++i) {
        const Word t = a->w[i];
        a->w[i] = b->w[i];
        b->w[i] = t;
    }
}

BigNum *BnSetWord(BigNum *dst, std::uint32_t w) {
    // Zeroing first clears words 1..63, so the result is exactly w whatever dst held.
    BnZero(dst);
    dst->w[0] = w;
    return dst;
}

BigNum *BnFromBytes(BigNum *dst, const std::uint8_t *bytes, std::uint32_t len) {
    // Only the last 256 bytes can reach the 2048 bits; a longer string keeps
    // its value modulo 2^2048 and an empty one gives zero.
    Word out[kBnWords] = {};
    // Counting from end picks the least significant bytes. For 01 02 03 04 05, the word loop loads
    // 0x02030405 into out[0] and the byte loop puts end[-5] = 0x01 into out[1], giving
    // 0x0102030405.
    const std::uint32_t take = len < kBnBytes ? len : kBnBytes;
    const std::uint8_t *end = bytes + len;
    std::uint32_t i = 0;
    // Each group of four bytes, read big-endian from the tail, becomes one whole word, least
    // significant word first.
    for (; i + 4 <= take; i += 4) out[i / 4] = LoadBE32(end - i - 4);
    for (; i < take; ++i) {
        const Word byte = end[-1 - static_cast<std::ptrdiff_t>(i)];
        out[i / 4] |= byte << (8 * (i % 4));
    }
    // The number is built in out and copied only after every input byte is read, so bytes may lie
    // inside dst.
    std::memcpy(dst->w, out, sizeof out);
    Wipe(out, sizeof out);
    return dst;
}

std::uint8_t *BnToBytes(std::uint8_t *out, const BigNum *x, std::uint32_t len) {
    // out may overlap x: read every byte before writing it.
    std::uint8_t le[kBnBytes];
    // le holds x as 256 little-endian bytes, so le[i] is the i-th least significant byte on any
    // host.
    for (unsigned w = 0; w < kBnWords; ++w) StoreLE32(le + 4 * w, x->w[w]);
    std::uint32_t i = 0;
    // Whole words go to the tail of out while a full group remains within both len and 256. With
    // len 6, bytes le[0..3] fill out[2..5], then the byte loop writes out[1] = le[4] and out[0] =
    // le[5]; past 256 that loop writes zeros.
    for (; i + 4 <= len && i < kBnBytes; i += 4) StoreBE32(out + len - 4 - i, LoadLE32(le + i));
    for (; i < len; ++i) out[len - 1 - i] = i < kBnBytes ? le[i] : std::uint8_t{0};
    Wipe(le, sizeof le);
    return out;
}

std::uint32_t BnFromDecimal(BigNum *dst, const char *digits, std::uint32_t len) {
    BnZero(dst);
    // 309 digits always fit in 2048 bits; longer texts are refused as zero.
    if (len > 309) return 0;
    const auto digit = [&](std::uint32_t i) { return static_cast<Word>(digits[i]) & 0x0fu; };
    std::uint32_t pos = 0;
    Word group = 0;
    // The first len % 4 digits form the leading group, so the rest splits into four-digit groups
    // below 10000. "123456" gives 12, then 12 * 10000 + 3456.
    for (; pos < len % 4; ++pos) group = group * 10 + digit(pos);
    BnAddWord(dst, group);
    while (pos < len) {
        group = 0;
        for (unsigned k = 0; k < 4; ++k, ++pos) group = group * 10 + digit(pos);
        BnMulWord(dst, 10000);
        BnAddWord(dst, group);
    }
    return 0;
}

// ---------------------------------------------------------------- queries

std::uint32_t BnTopBit(const BigNum *x) {
    // A negative index means every word is zero.
    const int top = bn::TopWord(x->w, kBnWords);
    if (top < 0) return 0;
    Word w = x->w[top];
    std::uint32_t bit = 0;
    while (w >>= 1) ++bit;
    return 32 * static_cast<std::uint32_t>(top) + bit;
}

// Zero and one both have length 1, following BnTopBit.
std::uint32_t BnBitLength(const BigNum *x) { return BnTopBit(x) + 1; }

// Top bit 7 gives 15 / 8 = 1 byte and top bit 8 gives 16 / 8 = 2; zero gives 1.
std::uint32_t BnByteLength(const BigNum *x) { return (BnTopBit(x) + 8) / 8; }

std::uint32_t BnLowWord(const BigNum *x) { return x->w[0]; }

BigNum *BnSetBit(BigNum *x, std::uint32_t n) {
    // Bit n lives in word n / 32 at position n % 32.
    if (n < kBnBits) x->w[n / 32] |= Word{1} << (n % 32);
    return x;
}

BigNum *BnClearBit(BigNum *x, std::uint32_t n) {
    if (n < kBnBits) x->w[n / 32] &= ~(Word{1} << (n % 32));
    return x;
}

std::uint32_t BnTestBit(const BigNum *x, std::uint32_t n) {
    if (n >= kBnBits) return 0;
    return (x->w[n / 32] >> (n % 32)) & 1u;
}

// ---------------------------------------------------------------- comparison

namespace {

// -1, 0 or 1 as a is below, equal to or above b, deciding on the highest
// word that differs.
int Compare(const BigNum *a, const BigNum *b) {
    // Scans from word 63 down and returns at the first difference, so lower words decide only when
    // every higher word matches.
    for (int i = kBnWords - 1; i >= 0; --i) {
        if (a->w[i] != b->w[i]) return a->w[i] < b->w[i] ? -1 : 1;
    }
    return 0;
}

// Starts at word 1; the callers test word 0 against their own condition.
bool HighWordsZero(const BigNum *x) {
    for (unsigned i = 1; i < kBnWords; ++i)
        if (x->w[i] != 0) return false;
    return true;
}

}  // namespace

std::uint32_t BnEqual(const BigNum *a, const BigNum *b) { return Compare(a, b) == 0; }
std::uint32_t BnNotEqual(const BigNum *a, const BigNum *b) { return Compare(a, b) != 0; }
std::uint32_t BnLess(const BigNum *a, const BigNum *b) { return Compare(a, b) < 0; }
std::uint32_t BnLessEq(const BigNum *a, const BigNum *b) { return Compare(a, b) <= 0; }
std::uint32_t BnGreater(const BigNum *a, const BigNum *b) { return Compare(a, b) > 0; }
std::uint32_t BnGreaterEq(const BigNum *a, const BigNum *b) { return Compare(a, b) >= 0; }

std::uint32_t BnIsZero(const BigNum *x) { return x->w[0] == 0 && HighWordsZero(x); }

// Bit 31 of word 63 is bit 2047, the sign of a two's-complement value.
std::uint32_t BnIsNegative(const BigNum *x) { return x->w[kBnWords - 1] >> 31; }

std::uint32_t BnEqualWord(const BigNum *x, std::uint32_t w) {
    return x->w[0] == w && HighWordsZero(x);
}

std::uint32_t BnNotEqualWord(const BigNum *x, std::uint32_t w) { return !BnEqualWord(x, w); }

std::uint32_t BnLessWord(const BigNum *x, std::uint32_t w) {
    // With w = 0 no word 0 is below it, so the result is always 0.
    return x->w[0] < w && HighWordsZero(x);
}

// ---------------------------------------------------------------- addition

BigNum *BnAdd(const BigNum *a, const BigNum *b, BigNum *dst) {
    // A word sum plus a carry of 0 or 1 stays below 2^33. The carry out of word 63 is dropped,
    // which makes the addition wrap modulo 2^2048.
    DWord carry = 0;
    for (unsigned i = 0; i < kBnWords; ++i) {
        const DWord s = DWord{a->w[i]} + b->w[i] + carry;
        dst->w[i] = static_cast<Word>(s);
        carry = s >> 32;
    }
    return dst;
}

BigNum *BnAddTo(BigNum *x, const BigNum *y) { return BnAdd(x, y, x); }

BigNum *BnSub(const BigNum *a, const BigNum *b, BigNum *dst) {
    Word borrow = 0;
    for (unsigned i = 0; i < kBnWords; ++i) {
        const Word x = a->w[i];
        const Word y = b->w[i];
        const Word d = x - y;
        // b1 is the borrow from x - y and the second test the borrow from subtracting the old
        // borrow. They cannot both be 1: when x < y, d is at least 1. With x = y = 0 and borrow 1,
        // the word becomes 0xFFFFFFFF and the borrow stays 1.
        const Word b1 = x < y ? 1u : 0u;
        dst->w[i] = d - borrow;
        borrow = b1 | (d < borrow ? 1u : 0u);
    }
    return dst;
}

BigNum *BnSubFrom(BigNum *x, const BigNum *y) { return BnSub(x, y, x); }

BigNum *BnAddWord(const BigNum *src, std::uint32_t w, BigNum *dst) {
    // The word enters as the initial carry at word 0, and the loop runs all 64 words even after
    // the carry dies.
    DWord carry = w;
    for (unsigned i = 0; i < kBnWords; ++i) {
        const DWord s = DWord{src->w[i]} + carry;
        dst->w[i] = static_cast<Word>(s);
        carry = s >> 32;
    }
    return dst;
}

BigNum *BnAddWord(BigNum *x, std::uint32_t w) { return BnAddWord(x, w, x); }

BigNum *BnSubWord(const BigNum *src, std::uint32_t w, BigNum *dst) {
    // After word 0 the borrow is 0 or 1. Subtracting 2 from 1 sets every word to 0xFFFFFFFF, which
    // is 2^2048 - 1.
    Word borrow = w;
    for (unsigned i = 0; i < kBnWords; ++i) {
        const Word x = src->w[i];
        dst->w[i] = x - borrow;
        borrow = x < borrow ? 1u : 0u;
    }
    return dst;
}

BigNum *BnSubWord(BigNum *x, std::uint32_t w) { return BnSubWord(x, w, x); }

BigNum *BnInc(BigNum *x) { return BnAddWord(x, 1, x); }

BigNum *BnDec(BigNum *x) { return BnSubWord(x, 1, x); }

BigNum *BnXor(const BigNum *a, const BigNum *b, BigNum *dst) {
    for (unsigned i = 0; i < kBnWords; ++i) dst->w[i] = a->w[i] ^ b->w[i];
    return dst;
}

BigNum *BnXor(BigNum *x, const BigNum *y) { return BnXor(x, y, x); }

// ---------------------------------------------------------------- shifts

// A count of 0 copies; counts of 2048 bits (256 bytes) or more give zero.
BigNum *BnShiftLeft(const BigNum *src, std::uint32_t n, BigNum *dst) {
    // The source is copied first because the upward shift reads lower words that an aliased
    // destination would already have overwritten.
    Word in[kBnWords];
    std::memcpy(in, src->w, sizeof in);
    const std::uint32_t words = n / 32;
    const std::uint32_t bits = n % 32;
    for (std::uint32_t i = 0; i < kBnWords; ++i) {
        Word v = 0;
        if (n < kBnBits && i >= words) {
            v = in[i - words] << bits;
            // A bits of 0 must skip this OR, since a shift by 32 is undefined for a 32-bit word.
            // With n = 40 (one word, 8 bits), word 2 becomes in[1] << 8 | in[0] >> 24.
            if (bits != 0 && i > words) v |= in[i - words - 1] >> (32 - bits);
        }
        dst->w[i] = v;
    }
    Wipe(in, sizeof in);
    return dst;
}

BigNum *BnShiftLeft(BigNum *x, std::uint32_t n) { return BnShiftLeft(x, n, x); }

BigNum *BnShiftRight(const BigNum *src, std::uint32_t n, BigNum *dst) {
    Word in[kBnWords];
    std::memcpy(in, src->w, sizeof in);
    const std::uint32_t words = n / 32;
    const std::uint32_t bits = n % 32;
    for (std::uint32_t i = 0; i < kBnWords; ++i) {
        Word v = 0;
        // Words beyond word 63 count as zero, so the top words fill from nothing.
        if (n < kBnBits && i + words < kBnWords) {
            v = in[i + words] >> bits;
            if (bits != 0 && i + words + 1 < kBnWords) v |= in[i + words + 1] << (32 - bits);
        }
        dst->w[i] = v;
    }
    Wipe(in, sizeof in);
    return dst;
}

BigNum *BnShiftRight(BigNum *x, std::uint32_t n) { return BnShiftRight(x, n, x); }

// Moving every byte of the little-endian 256-byte view up by n places is a
// left shift by 8n bits; computing it on the words keeps it independent of
// the host's byte order.
BigNum *BnShiftLeftBytes(const BigNum *src, std::uint32_t n, BigNum *dst) {
    // Testing n before multiplying keeps 8 * n from wrapping to a small count for very large n.
    if (n >= kBnBytes) return BnZero(dst);
    return BnShiftLeft(src, 8 * n, dst);
}

BigNum *BnShiftLeftBytes(BigNum *x, std::uint32_t n) { return BnShiftLeftBytes(x, n, x); }

// ---------------------------------------------------------------- single words

BigNum *BnMulWord(const BigNum *src, std::uint32_t w, BigNum *dst) {
    DWord carry = 0;
    for (unsigned i = 0; i < kBnWords; ++i) {
        // The largest value, (2^32 - 1)^2 + 2^32 - 1, is 2^64 - 2^32, which fits a DWord; the
        // final carry is dropped modulo 2^2048.
        const DWord p = DWord{src->w[i]} * w + carry;
        dst->w[i] = static_cast<Word>(p);
        carry = p >> 32;
    }
    return dst;
}

BigNum *BnMulWord(BigNum *x, std::uint32_t w) { return BnMulWord(x, w, x); }

// A zero divisor gives quotient 0 (BnDivWord) and leaves the dividend as the
// remainder (BnModWord), as BnDiv and BnMod do.
BigNum *BnDivWord(const BigNum *src, std::uint32_t w, BigNum *dst) {
    if (w == 0) return BnZero(dst);
    DWord rem = 0;
    for (int i = kBnWords - 1; i >= 0; --i) {
        // The running remainder stays below w, so cur / w fits one word. Each dst word is written
        // after its own source word is read, which allows aliasing.
        const DWord cur = (rem << 32) | src->w[i];
        dst->w[i] = static_cast<Word>(cur / w);
        rem = cur % w;
    }
    return dst;
}

BigNum *BnDivWord(BigNum *x, std::uint32_t w) { return BnDivWord(x, w, x); }

BigNum *BnModWord(const BigNum *src, std::uint32_t w, BigNum *dst) {
    if (w == 0) return BnCopy(dst, src);
    DWord rem = 0;
    for (int i = kBnWords - 1; i >= 0; --i) rem = ((rem << 32) | src->w[i]) % w;
    // dst is cleared only after the loop has read all of src, since the two may be the same
    // number.
    BnZero(dst);
    dst->w[0] = static_cast<Word>(rem);
    return dst;
}

BigNum *BnModWord(BigNum *x, std::uint32_t w) { return BnModWord(x, w, x); }

}  // namespace xq
