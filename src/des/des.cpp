// DES (FIPS 46) in table form, and triple DES (ANSI X9.52, NIST SP 800-67)
// as three DES passes.
//
// The FIPS 46 tables are kept below exactly as the standard prints them
// (bit 1 is the most significant bit of a block, a half or a key).  Every
// table the block routine and the key schedules consult is computed from
// them at compile time, and a known-answer test is run on the compiled
// tables by the compiler itself.
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "des/des.h"

namespace xq {
namespace {

// ---------------------------------------------------------------- FIPS 46

// clang-format off
// Initial permutation IP.
constexpr std::array<std::uint8_t, 64> kIP = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

// Inverse initial permutation IP^-1.
constexpr std::array<std::uint8_t, 64> kIPInverse = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25,
};

// E bit-selection table.
constexpr std::array<std::uint8_t, 48> kE = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};

// Permutation P of the cipher function.
constexpr std::array<std::uint8_t, 32> kP = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

// Selection functions S1 to S8: four rows of sixteen columns each.
constexpr std::uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Permuted choice 1: C (first 28 entries) and D (last 28) from the key.
constexpr std::array<std::uint8_t, 56> kPC1 = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

// Permuted choice 2: the 48 subkey bits from C and D (numbered 1 to 56).
constexpr std::array<std::uint8_t, 48> kPC2 = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

// Left shifts of C and D before rounds 1 to 16.
constexpr std::array<std::uint8_t, 16> kShifts = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// clang-format on

// ---------------------------------------------------------------- layout
//
// Halves are 32-bit words with bit 1 of FIPS 46 as the most significant bit.
// The eight 6-bit groups of a round (the S-box inputs, group g feeding
// S-box g + 1) sit in the low six bits of the bytes of two words A and B:
// even groups in A, odd groups in B, groups 0/1 in byte 3 down to 6/7 in
// byte 0.  The top two bits of each byte carry a selector: the first SP
// table serves S1-S4 (bytes 3 and 2), the second S5-S8 (bytes 1 and 0), and
// the selector picks the S-box within the table.

constexpr int GroupWord(int g) { return g & 1; }
constexpr int GroupShift(int g) { return 8 * (3 - (g >> 1)); }
constexpr std::uint32_t GroupSelector(int g) { return static_cast<std::uint32_t>(g & 3); }

consteval std::array<std::uint32_t, 2> SelectorBits() {
    std::array<std::uint32_t, 2> w{};
    for (int g = 0; g < 8; ++g) w[GroupWord(g)] |= GroupSelector(g) << (GroupShift(g) + 6);
    return w;
}
constexpr std::array<std::uint32_t, 2> kSelector = SelectorBits();
static_assert(kSelector[0] == 0x00800080u && kSelector[1] == 0x40C040C0u);

constexpr std::uint32_t HalfBit(int fipsBit) { return 1u << (32 - fipsBit); }

// S-box `box` on the 6-bit input x (b1 b6 pick the row, b2..b5 the column),
// placed in its nibble and passed through P.
consteval std::uint32_t SboxThroughP(int box, std::uint32_t x) {
    const std::uint32_t row = ((x >> 4) & 2) | (x & 1);
    const std::uint32_t column = (x >> 1) & 15;
    const std::uint32_t s = kS[box][row * 16 + column];
    const std::uint32_t beforeP = s << (28 - 4 * box);
    std::uint32_t out = 0;
    for (int k = 1; k <= 32; ++k)
        if (beforeP & HalfBit(kP[k - 1])) out |= HalfBit(k);
    return out;
}

consteval std::array<std::uint32_t, 256> MakeSpTable(int firstBox) {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i)
        t[i] = SboxThroughP(firstBox + static_cast<int>(i >> 6), i & 63);
    return t;
}
constexpr std::array<std::uint32_t, 256> kSp1 = MakeSpTable(0);  // S1..S4
constexpr std::array<std::uint32_t, 256> kSp2 = MakeSpTable(4);  // S5..S8
// S1(0) = 14 = bits 1, 2, 3, which P sends to bits 9, 17, 23.
static_assert(kSp1[0] == (HalfBit(9) | HalfBit(17) | HalfBit(23)));
static_assert(kSp1[0] == 0x00808200u && kSp2[255] == SboxThroughP(7, 63));

// Initial permutation.  IP takes from every input byte its even-numbered
// bits (mask 0x55) into L and its odd-numbered bits (mask 0xAA) into R, one
// bit per byte of each half, and byte j lands one place above byte j - 1.
// So one table for byte 0 serves every byte and both masks.
consteval std::array<std::uint32_t, 256> MakeIpTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t x = 0; x < 256; ++x)
        for (int bit = 1; bit <= 8; ++bit) {
            if (!(x & (0x80u >> (bit - 1)))) continue;
            for (int p = 1; p <= 64; ++p)
                if (kIP[p - 1] == bit) t[x] |= HalfBit(p <= 32 ? p : p - 32);
        }
    return t;
}
constexpr std::array<std::uint32_t, 256> kIpTable = MakeIpTable();
static_assert(kIpTable[0x01] == 1u && kIpTable[0x40] == 0x01000000u &&
              kIpTable[0x80] == 0x01000000u);

// Final permutation.  Nibble m of the first preoutput half (R16) goes by
// IP^-1 into one output word (bytes 4-7 for even m, bytes 0-3 for odd m);
// the same nibble of the second half (L16) lands one place higher.
consteval std::array<std::array<std::uint32_t, 16>, 8> MakeFpTables() {
    std::array<std::array<std::uint32_t, 16>, 8> t{};
    for (int m = 0; m < 8; ++m)
        for (std::uint32_t v = 0; v < 16; ++v)
            for (int b = 0; b < 4; ++b) {
                if (!(v & (8u >> b))) continue;
                const int q = 4 * m + b + 1;  // preoutput bit
                for (int p = 1; p <= 64; ++p)
                    if (kIPInverse[p - 1] == q) t[m][v] |= HalfBit(p <= 32 ? p : p - 32);
            }
    return t;
}
constexpr std::array<std::array<std::uint32_t, 16>, 8> kFp = MakeFpTables();

// ---------------------------------------------------------------- block

constexpr std::uint32_t Rotl(std::uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }
constexpr std::uint32_t Rotr(std::uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

// The expansion E of a half into the two round words, before the subkey.
// ((H >> 3) AND 0x1F3F3F3F) OR ((H AND 1) << 29) is H rotated right by 3
// with the top two bits of every byte cleared, and ((H AND 0x1F9F9F9F) << 1)
// OR (H >> 31) is H rotated left by 1 under the same mask: one rotation and
// one AND each.
constexpr std::uint32_t ExpandA(std::uint32_t h) { return Rotr(h, 3) & 0x3F3F3F3Fu; }
constexpr std::uint32_t ExpandB(std::uint32_t h) { return Rotl(h, 1) & 0x3F3F3F3Fu; }

// Keeps x as computed: an empty assembler statement the compiler cannot see
// through, so that it cannot re-associate the XORs on either side of it.
constexpr void Pin(std::uint32_t &x) {
    if (!std::is_constant_evaluated()) __asm__("" : "+r"(x));
}

// One round: l ^= f(h, k).  The eight SP lookups and l are combined as a
// tree (left to itself the compiler folds the XORs into one chain, eight
// long).  The lookups indexed by bytes 3, 1 and 0 of the round words get
// their index in one step; those by byte 2 need a shift and a zero
// extension, so they join at the last XOR, and l, known from the start,
// at the first: the round waits three XORs after most lookups and one
// after the late pair.
constexpr void Round(std::uint32_t &l, std::uint32_t h, const std::uint32_t *k) {
    const std::uint32_t a = ExpandA(h) ^ k[0];
    const std::uint32_t b = ExpandB(h) ^ k[1];
    std::uint32_t x1 = l ^ kSp1[a >> 24];
    std::uint32_t x2 = kSp1[b >> 24] ^ kSp2[(a >> 8) & 0xFF];
    std::uint32_t x3 = kSp2[(b >> 8) & 0xFF] ^ kSp2[a & 0xFF];
    std::uint32_t late = kSp1[(a >> 16) & 0xFF] ^ kSp1[(b >> 16) & 0xFF];
    Pin(x1);
    Pin(x2);
    Pin(x3);
    std::uint32_t y1 = x1 ^ x2, y2 = x3 ^ kSp2[b & 0xFF];
    Pin(y1);
    Pin(y2);
    std::uint32_t z = y1 ^ y2;
    Pin(z);
    l = z ^ late;
}

constexpr void InitialPermutation(const std::uint8_t *in, std::uint32_t &l, std::uint32_t &r) {
    // Byte j's entry ends up shifted left by j, as if each accumulator were
    // shifted once before every byte from byte 7 down to byte 0; written
    // out as a sum so the lookups do not wait on each other.
    auto half = [in](unsigned mask) {
        return ((kIpTable[in[0] & mask] | (kIpTable[in[1] & mask] << 1)) |
                ((kIpTable[in[2] & mask] << 2) | (kIpTable[in[3] & mask] << 3))) |
               (((kIpTable[in[4] & mask] << 4) | (kIpTable[in[5] & mask] << 5)) |
                ((kIpTable[in[6] & mask] << 6) | (kIpTable[in[7] & mask] << 7)));
    };
    l = half(0x55);
    r = half(0xAA);
}

constexpr void FinalPermutation(std::uint32_t l, std::uint32_t r, std::uint8_t *out) {
    std::uint32_t w[2] = {0, 0};
    for (int m = 0; m < 8; ++m) {
        const int shift = 28 - 4 * m;
        w[(m & 1) ^ 1] |= kFp[m][(r >> shift) & 15] | (kFp[m][(l >> shift) & 15] << 1);
    }
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(w[0] >> (24 - 8 * i));
        out[4 + i] = static_cast<std::uint8_t>(w[1] >> (24 - 8 * i));
    }
}

// Sixteen rounds as eight pairs: the first round of a pair updates L from
// R, the second R from the new L, so the halves never need swapping.
constexpr void Rounds(std::uint32_t &l, std::uint32_t &r, const DesSchedule &s) {
    for (int i = 0; i < 16; i += 2) {
        Round(l, r, s.k[i]);
        Round(r, l, s.k[i + 1]);
    }
}

// The rounds of two independent blocks interleaved, so that the lookups of
// one fill the waits of the other.
constexpr void Rounds2(std::uint32_t (&l)[2], std::uint32_t (&r)[2], const DesSchedule &s) {
    for (int i = 0; i < 16; i += 2) {
        Round(l[0], r[0], s.k[i]);
        Round(l[1], r[1], s.k[i]);
        Round(r[0], l[0], s.k[i + 1]);
        Round(r[1], l[1], s.k[i + 1]);
    }
}

constexpr void CryptBlock(std::uint8_t *out, const std::uint8_t *in, const DesSchedule &s) {
    std::uint32_t l = 0, r = 0;
    InitialPermutation(in, l, r);
    Rounds(l, r, s);
    FinalPermutation(l, r, out);
}

// The table forms of IP, IP^-1 and E agree with FIPS 46 bit by bit.
consteval bool PermutationTablesMatchStandard() {
    for (int bit = 1; bit <= 64; ++bit) {
        std::uint8_t block[8] = {};
        block[(bit - 1) / 8] = static_cast<std::uint8_t>(0x80u >> ((bit - 1) % 8));
        std::uint32_t l = 0, r = 0;
        InitialPermutation(block, l, r);
        int p = 0;
        while (kIP[p] != bit) ++p;
        if ((p < 32 ? l : r) != HalfBit(p % 32 + 1) || (p < 32 ? r : l) != 0) return false;
        // Back through IP^-1: preoutput is (R16, L16), so swap the halves.
        std::uint8_t back[8] = {};
        FinalPermutation(r, l, back);
        for (int i = 0; i < 8; ++i)
            if (back[i] != block[i]) return false;
    }
    for (int bit = 1; bit <= 32; ++bit) {
        const std::uint32_t h = HalfBit(bit);
        const std::uint32_t a = ExpandA(h);
        const std::uint32_t b = ExpandB(h);
        if (a != (((h >> 3) & 0x1F3F3F3Fu) | ((h & 1u) << 29)) ||
            b != (((h & 0x1F9F9F9Fu) << 1) | (h >> 31)))
            return false;
        std::uint32_t expect[2] = {0, 0};
        for (int e = 0; e < 48; ++e)
            if (kE[e] == bit) expect[GroupWord(e / 6)] |= 1u << (GroupShift(e / 6) + 5 - e % 6);
        if (a != expect[0] || b != expect[1]) return false;
    }
    return true;
}
static_assert(PermutationTablesMatchStandard());

// ---------------------------------------------------------------- key schedules
//
// C and D are 28-bit registers in the low bits of a word.  The encryption
// builder holds bit 1 of FIPS 46 at the top (bit 27), so the standard's left
// rotation is a left rotation of the word.  The decryption builder holds
// the registers mirrored (bit 1 at bit 0), so the right rotations it needs
// are again left rotations of the word: both builders share one loop and
// differ only in their tables and shift sequence.

struct Pair {
    std::uint32_t a, b;
};

struct KeyTables {
    Pair pc1[16][16];  // [key byte * 2 + part][bits]: part 0 bits 1-4, part 1 bits 5-7
    Pair pc2c[7][16];  // [nibble of C from the top][bits] -> subkey words
    Pair pc2d[7][16];
    std::uint8_t shifts[16];
};

constexpr int RegisterPosition(bool mirrored, int fipsBit) {
    return mirrored ? fipsBit - 1 : 28 - fipsBit;
}
constexpr int FipsBitAt(bool mirrored, int position) {
    return mirrored ? position + 1 : 28 - position;
}

consteval KeyTables MakeKeyTables(bool mirrored) {
    KeyTables t{};
    for (int j = 0; j < 8; ++j)
        for (int part = 0; part < 2; ++part)
            for (std::uint32_t v = 0; v < 16; ++v) {
                Pair e{0, 0};
                for (int u = 0; u < 4; ++u) {
                    if (!(v & (1u << u))) continue;
                    if (part == 1 && u == 3) continue;             // part 1 holds three bits
                    const int inByte = part == 0 ? 4 - u : 7 - u;  // bit 8 (parity) never read
                    const int keyBit = 8 * j + inByte;
                    for (int p = 1; p <= 56; ++p) {
                        if (kPC1[p - 1] != keyBit) continue;
                        if (p <= 28)
                            e.a |= 1u << RegisterPosition(mirrored, p);
                        else
                            e.b |= 1u << RegisterPosition(mirrored, p - 28);
                    }
                }
                t.pc1[2 * j + part][v] = e;
            }
    for (int half = 0; half < 2; ++half)
        for (int n = 0; n < 7; ++n)
            for (std::uint32_t v = 0; v < 16; ++v) {
                Pair e{0, 0};
                for (int u = 0; u < 4; ++u) {
                    if (!(v & (1u << u))) continue;
                    const int cdBit = FipsBitAt(mirrored, 24 - 4 * n + u) + 28 * half;
                    for (int k = 0; k < 48; ++k) {
                        if (kPC2[k] != cdBit) continue;
                        const std::uint32_t bit = 1u << (GroupShift(k / 6) + 5 - k % 6);
                        if (GroupWord(k / 6) == 0)
                            e.a |= bit;
                        else
                            e.b |= bit;
                    }
                }
                (half == 0 ? t.pc2c : t.pc2d)[n][v] = e;
            }
    // Encryption: the shifts of rounds 1 to 16.  Decryption: round 16 first
    // with no shift (the sixteen shifts make a full turn of 28), then undo
    // the shifts of rounds 16 down to 2.
    for (int i = 0; i < 16; ++i)
        t.shifts[i] = mirrored ? (i == 0 ? 0 : kShifts[16 - i]) : kShifts[i];
    return t;
}
constexpr KeyTables kEncryptKeyTables = MakeKeyTables(false);
constexpr KeyTables kDecryptKeyTables = MakeKeyTables(true);

constexpr void MakeSchedule(const KeyTables &t, const std::uint8_t *key, DesSchedule &s) {
    std::uint32_t c = 0, d = 0;
    for (int j = 0; j < 8; ++j) {
        const Pair hi = t.pc1[2 * j][key[j] >> 4];
        const Pair lo = t.pc1[2 * j + 1][(key[j] >> 1) & 7];
        c |= hi.a | lo.a;
        d |= hi.b | lo.b;
    }
    for (int i = 0; i < 16; ++i) {
        const int n = t.shifts[i];
        if (n != 0) {
            c = ((c << n) | (c >> (28 - n))) & 0x0FFFFFFFu;
            d = ((d << n) | (d >> (28 - n))) & 0x0FFFFFFFu;
        }
        std::uint32_t w0 = kSelector[0], w1 = kSelector[1];
        for (int m = 0; m < 7; ++m) {
            const int shift = 24 - 4 * m;
            const Pair pc = t.pc2c[m][(c >> shift) & 15];
            const Pair pd = t.pc2d[m][(d >> shift) & 15];
            w0 |= pc.a | pd.a;
            w1 |= pc.b | pd.b;
        }
        s.k[i][0] = w0;
        s.k[i][1] = w1;
    }
}

// FIPS 81 / FIPS 46 known answer, checked on the compiled tables: key
// 0123456789ABCDEF enciphers "Now is t" to 3FA40E8A984D4815, and the
// decryption schedule brings it back.
consteval bool KnownAnswerHolds() {
    const std::uint8_t key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const std::uint8_t plain[8] = {'N', 'o', 'w', ' ', 'i', 's', ' ', 't'};
    const std::uint8_t cipher[8] = {0x3F, 0xA4, 0x0E, 0x8A, 0x98, 0x4D, 0x48, 0x15};
    DesSchedule enc{}, dec{};
    MakeSchedule(kEncryptKeyTables, key, enc);
    MakeSchedule(kDecryptKeyTables, key, dec);
    std::uint8_t out[8] = {}, back[8] = {};
    CryptBlock(out, plain, enc);
    CryptBlock(back, out, dec);
    for (int i = 0; i < 8; ++i)
        if (out[i] != cipher[i] || back[i] != plain[i]) return false;
    return true;
}
static_assert(KnownAnswerHolds());

}  // namespace

DesSchedule *DesMakeEncryptSchedule(const std::uint8_t key[8], DesSchedule *schedule) {
    MakeSchedule(kEncryptKeyTables, key, *schedule);
    return schedule;
}

DesSchedule *DesMakeDecryptSchedule(const std::uint8_t key[8], DesSchedule *schedule) {
    MakeSchedule(kDecryptKeyTables, key, *schedule);
    return schedule;
}

std::uint8_t *DesCryptBlock(std::uint8_t out[8], const std::uint8_t in[8],
                            const DesSchedule *schedule) {
    CryptBlock(out, in, *schedule);
    return out;
}

void Des3MakeEncryptSchedules(Des3Engine *engine, const std::uint8_t k1[8],
                              const std::uint8_t k2[8], const std::uint8_t k3[8]) {
    DesMakeEncryptSchedule(k1, &engine->schedule[0]);
    DesMakeDecryptSchedule(k2, &engine->schedule[1]);
    DesMakeEncryptSchedule(k3, &engine->schedule[2]);
}

void Des3MakeDecryptSchedules(Des3Engine *engine, const std::uint8_t k1[8],
                              const std::uint8_t k2[8], const std::uint8_t k3[8]) {
    DesMakeDecryptSchedule(k3, &engine->schedule[0]);
    DesMakeEncryptSchedule(k2, &engine->schedule[1]);
    DesMakeDecryptSchedule(k1, &engine->schedule[2]);
}

// Three DES passes.  Between two passes IP undoes the previous IP^-1 and
// leaves the halves exchanged (the preoutput is R16 L16), so the inner
// permutations are skipped and the halves swapped instead.
std::uint8_t *Des3CryptBlock(std::uint8_t out[8], const std::uint8_t in[8],
                             const Des3Engine *engine) {
    std::uint32_t l = 0, r = 0;
    InitialPermutation(in, l, r);
    Rounds(l, r, engine->schedule[0]);
    Rounds(r, l, engine->schedule[1]);
    Rounds(l, r, engine->schedule[2]);
    FinalPermutation(l, r, out);
    return out;
}

void DesCryptBlocks2(std::uint8_t out[16], const std::uint8_t in[16], const DesSchedule *schedule) {
    std::uint32_t l[2] = {0, 0}, r[2] = {0, 0};
    InitialPermutation(in, l[0], r[0]);
    InitialPermutation(in + 8, l[1], r[1]);
    Rounds2(l, r, *schedule);
    FinalPermutation(l[0], r[0], out);
    FinalPermutation(l[1], r[1], out + 8);
}

void Des3CryptBlocks2(std::uint8_t out[16], const std::uint8_t in[16], const Des3Engine *engine) {
    std::uint32_t l[2] = {0, 0}, r[2] = {0, 0};
    InitialPermutation(in, l[0], r[0]);
    InitialPermutation(in + 8, l[1], r[1]);
    Rounds2(l, r, engine->schedule[0]);
    Rounds2(r, l, engine->schedule[1]);
    Rounds2(l, r, engine->schedule[2]);
    FinalPermutation(l[0], r[0], out);
    FinalPermutation(l[1], r[1], out + 8);
}

namespace {

// CBC chaining in the permuted domain.  The initial permutation is linear
// over XOR, IP(P xor C) = IP(P) xor IP(C), and applied to a ciphertext
// block it undoes the final permutation that made it, leaving the halves
// exchanged.  So the chaining value stays in registers as the halves the
// last pass ended with: each block costs the passes and two XORs on the
// chain, while the permutations of the plaintext (the next block's, done
// ahead) and of the ciphertext run beside it.
template <class Passes>
void CbcChain(Passes passes, std::uint8_t *chain, std::uint8_t *out, const std::uint8_t *in,
              std::size_t blocks) {
    if (blocks == 0) return;
    std::uint32_t cl = 0, cr = 0, pl = 0, pr = 0;
    InitialPermutation(chain, cl, cr);
    InitialPermutation(in, pl, pr);
    for (std::size_t i = 0;;) {
        std::uint32_t l = pl ^ cl, r = pr ^ cr;
        if (i + 1 < blocks) InitialPermutation(in + 8 * (i + 1), pl, pr);
        passes(l, r);
        cl = r;  // IP of the ciphertext block FP(l, r)
        cr = l;
        if (out != nullptr) FinalPermutation(l, r, out + 8 * i);
        if (++i == blocks) {
            FinalPermutation(l, r, chain);
            return;
        }
    }
}

}  // namespace

void DesCbcChain(const DesSchedule *schedule, std::uint8_t chain[8], std::uint8_t *out,
                 const std::uint8_t *in, std::size_t blocks) {
    CbcChain([schedule](std::uint32_t &l, std::uint32_t &r) { Rounds(l, r, *schedule); }, chain,
             out, in, blocks);
}

void Des3CbcChain(const Des3Engine *engine, std::uint8_t chain[8], std::uint8_t *out,
                  const std::uint8_t *in, std::size_t blocks) {
    CbcChain(
        [engine](std::uint32_t &l, std::uint32_t &r) {
            Rounds(l, r, engine->schedule[0]);
            Rounds(r, l, engine->schedule[1]);
            Rounds(l, r, engine->schedule[2]);
        },
        chain, out, in, blocks);
}

template <DesDirection D>
void Des3KeySetup16(Des3Engine *engine, const std::uint8_t key[16]) {
    if constexpr (D == DesDirection::Encrypt)
        Des3MakeEncryptSchedules(engine, key, key + 8, key);
    else
        Des3MakeDecryptSchedules(engine, key, key + 8, key);
}

template <DesDirection D>
void Des3KeySetup24(Des3Engine *engine, const std::uint8_t key[24]) {
    if constexpr (D == DesDirection::Encrypt)
        Des3MakeEncryptSchedules(engine, key, key + 8, key + 16);
    else
        Des3MakeDecryptSchedules(engine, key, key + 8, key + 16);
}

template void Des3KeySetup16<DesDirection::Encrypt>(Des3Engine *, const std::uint8_t *);
template void Des3KeySetup16<DesDirection::Decrypt>(Des3Engine *, const std::uint8_t *);
template void Des3KeySetup24<DesDirection::Encrypt>(Des3Engine *, const std::uint8_t *);
template void Des3KeySetup24<DesDirection::Decrypt>(Des3Engine *, const std::uint8_t *);

}  // namespace xq
