// The big-number engine: a fixed-width 2048-bit unsigned integer and the
// arithmetic of the public-key algorithms.
//
// A BigNum is 64 32-bit words, least significant first.  Every operation
// reads and writes the full width, copies its inputs before writing its
// output (so the output may alias any input), allocates nothing and reports
// nothing: each has a contract its callers keep.  Producing operations return
// the destination pointer they were given; predicates return 1 or 0.
// Arithmetic wraps modulo 2^2048; BnIsNegative reads bit 2047 as the sign of
// a two's-complement value for the few callers that need one.
//
// Arguments outside a contract give a defined result and touch nothing
// beyond the numbers and the len bytes named:
//  - bit index n >= 2048: BnSetBit and BnClearBit leave x as it is,
//    BnTestBit returns 0;
//  - shift count 0: a copy; counts of 2048 bits (256 bytes) or more: zero;
//  - BnFromBytes with len 0 gives 0, with len > 256 the value of the string
//    modulo 2^2048 (its last 256 bytes); BnToBytes with len 0 writes nothing,
//    with len > 256 writes len bytes, zeros before the 256 of x;
//  - a zero divisor or modulus: the quotient is 0 and the remainder is the
//    dividend (BnDivWord, BnDiv give 0; BnModWord, BnMod give the dividend;
//    BnMulMod, BnSqrMod, BnAddMod, BnAddWordMod give the product or sum
//    modulo 2^2048); BnModExp and its width copies give 0; BnModInverse
//    gives 0; BnGcd(0, 0) and BnLcm(0, 0) give 0;
//  - BnModInverse's result is always below m (a = m = 1 gives 0, not 1);
//  - operands of BnMulMod and BnSqrMod at or above the modulus, and sums of
//    any size in BnAddMod and BnAddWordMod, are reduced exactly;
//  - a base at or above the modulus (words above the width included) is
//    reduced before exponentiation; the exponent is used in all 64 words.
#ifndef XQ32_SRC_BIGNUM_BIGNUM_H
#define XQ32_SRC_BIGNUM_BIGNUM_H

#include <cstdint>

namespace xq {

constexpr unsigned kBnWords = 64;
constexpr unsigned kBnBytes = 256;
constexpr unsigned kBnBits = 2048;

struct BigNum {
    std::uint32_t w[kBnWords];
};

// ---- conversion and queries
BigNum *BnZero(BigNum *x);
BigNum *BnCopy(BigNum *dst, const BigNum *src);
void BnSwap(BigNum *a, BigNum *b);
BigNum *BnSetWord(BigNum *dst, std::uint32_t w);
// len 1..256, big-endian
BigNum *BnFromBytes(BigNum *dst, const std::uint8_t *bytes, std::uint32_t len);
// writes the low len bytes of x, most significant first; len 1..256
std::uint8_t *BnToBytes(std::uint8_t *out, const BigNum *x, std::uint32_t len);
// len decimal characters (low four bits of each); zero when len > 309; returns 0
std::uint32_t BnFromDecimal(BigNum *dst, const char *digits, std::uint32_t len);
std::uint32_t BnTopBit(const BigNum *x);     // 0 for 0 and 1
std::uint32_t BnBitLength(const BigNum *x);  // BnTopBit + 1
std::uint32_t BnByteLength(const BigNum *x); // (BnTopBit + 8) / 8, at least 1
std::uint32_t BnLowWord(const BigNum *x);
BigNum *BnSetBit(BigNum *x, std::uint32_t n);
BigNum *BnClearBit(BigNum *x, std::uint32_t n);
std::uint32_t BnTestBit(const BigNum *x, std::uint32_t n);

// ---- comparison (unsigned)
std::uint32_t BnEqual(const BigNum *a, const BigNum *b);
std::uint32_t BnNotEqual(const BigNum *a, const BigNum *b);
std::uint32_t BnLess(const BigNum *a, const BigNum *b);
std::uint32_t BnLessEq(const BigNum *a, const BigNum *b);
std::uint32_t BnGreater(const BigNum *a, const BigNum *b);
std::uint32_t BnGreaterEq(const BigNum *a, const BigNum *b);
std::uint32_t BnIsZero(const BigNum *x);
std::uint32_t BnIsNegative(const BigNum *x);
std::uint32_t BnEqualWord(const BigNum *x, std::uint32_t w);
std::uint32_t BnNotEqualWord(const BigNum *x, std::uint32_t w);
std::uint32_t BnLessWord(const BigNum *x, std::uint32_t w);

// ---- addition, subtraction, shifts, words (three-operand and in-place forms)
BigNum *BnAdd(const BigNum *a, const BigNum *b, BigNum *dst);
BigNum *BnAddTo(BigNum *x, const BigNum *y);
BigNum *BnSub(const BigNum *a, const BigNum *b, BigNum *dst);
BigNum *BnSubFrom(BigNum *x, const BigNum *y);
BigNum *BnAddWord(const BigNum *src, std::uint32_t w, BigNum *dst);
BigNum *BnAddWord(BigNum *x, std::uint32_t w);
BigNum *BnSubWord(const BigNum *src, std::uint32_t w, BigNum *dst);
BigNum *BnSubWord(BigNum *x, std::uint32_t w);
BigNum *BnInc(BigNum *x);
BigNum *BnDec(BigNum *x);
BigNum *BnXor(const BigNum *a, const BigNum *b, BigNum *dst);
BigNum *BnXor(BigNum *x, const BigNum *y);
BigNum *BnShiftLeft(const BigNum *src, std::uint32_t n, BigNum *dst);
BigNum *BnShiftLeft(BigNum *x, std::uint32_t n);
BigNum *BnShiftRight(const BigNum *src, std::uint32_t n, BigNum *dst);
BigNum *BnShiftRight(BigNum *x, std::uint32_t n);
BigNum *BnShiftLeftBytes(const BigNum *src, std::uint32_t n, BigNum *dst);
BigNum *BnShiftLeftBytes(BigNum *x, std::uint32_t n);
BigNum *BnMulWord(const BigNum *src, std::uint32_t w, BigNum *dst);
BigNum *BnMulWord(BigNum *x, std::uint32_t w);
BigNum *BnDivWord(const BigNum *src, std::uint32_t w, BigNum *dst);
BigNum *BnDivWord(BigNum *x, std::uint32_t w);
BigNum *BnModWord(const BigNum *src, std::uint32_t w, BigNum *dst);
BigNum *BnModWord(BigNum *x, std::uint32_t w);

// ---- multiplication, division, modular reduction
BigNum *BnMul(const BigNum *a, const BigNum *b, BigNum *dst);
BigNum *BnMul(BigNum *x, const BigNum *y);
BigNum *BnDiv(const BigNum *a, const BigNum *b, BigNum *dst);
BigNum *BnDiv(BigNum *x, const BigNum *b);
BigNum *BnMod(const BigNum *a, const BigNum *m, BigNum *dst);
BigNum *BnMod(BigNum *x, const BigNum *m);
BigNum *BnMulMod(const BigNum *a, const BigNum *b, const BigNum *m, BigNum *dst);
BigNum *BnMulMod(BigNum *x, const BigNum *y, const BigNum *m);
BigNum *BnSqrMod(const BigNum *a, const BigNum *m, BigNum *dst);
BigNum *BnSqrMod(BigNum *x, const BigNum *m);
BigNum *BnAddMod(const BigNum *a, const BigNum *b, const BigNum *m, BigNum *dst);
BigNum *BnAddMod(BigNum *x, const BigNum *y, const BigNum *m);
BigNum *BnAddWordMod(const BigNum *a, std::uint32_t w, const BigNum *m, BigNum *dst);
BigNum *BnAddWordMod(BigNum *x, std::uint32_t w, const BigNum *m);

// ---- exponentiation, gcd, inverse, Chinese remainder
BigNum *BnModExp(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst);
BigNum *BnModExpTo(BigNum *x, const BigNum *exp, const BigNum *mod);
// a^ea b^eb mod m, equal to the product mod m of the two BnModExp results
// (dst may be any operand).  For an odd modulus above 1 and nonzero
// exponents both powers share one chain of squarings; otherwise it takes the
// two powers apart.  CT: not constant-time; for public values.
BigNum *BnModExp2(const BigNum *a, const BigNum *ea, const BigNum *b, const BigNum *eb,
                  const BigNum *mod, BigNum *dst);
// The width copies use the low W = 8, 16, 32, 64 words of the modulus and
// write words 0..W-1 of dst; BnModExp picks the smallest width that holds the
// modulus and clears words W..63.  x^0 = 1 for every nonzero modulus.
// Every copy reduces the whole base (all 64 words) modulo the modulus first
// and uses the exponent in all 64 words, whatever W: an exponent wider than
// the modulus, such as d of a key record against a half-size prime, gives
// the true power.  (Taking only the low W words of the exponent, as a
// width-limited copy classically does, would silently give a wrong power.)
BigNum *BnModExp256(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst);
BigNum *BnModExp512(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst);
BigNum *BnModExp1024(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst);
BigNum *BnModExp2048(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst);
BigNum *BnGcd(const BigNum *a, const BigNum *b, BigNum *dst);
BigNum *BnGcd(BigNum *x, const BigNum *b);
BigNum *BnLcm(const BigNum *a, const BigNum *b, BigNum *dst);
BigNum *BnLcm(BigNum *x, const BigNum *b);
BigNum *BnModInverse(const BigNum *a, const BigNum *m, BigNum *dst);
BigNum *BnModInverse(BigNum *x, const BigNum *m);
// The RSA private operation by the Chinese remainder theorem, Garner's
// recombination: out = m2 + q ((m1 - m2) qinv mod p) with m1 = c^dp mod p
// and m2 = c^dq mod q; BnCrtExpD derives dp = d mod (p - 1) and
// dq = d mod (q - 1) first.  out may be c.
// CT: constant-time in p, q, dp, dq, d and qinv for every record shaped
// like a key, apart from the declassified facts that say so: the width
// classes of p and q, that both are odd and above 1, that p is below
// 2^2047, and that qinv (and for BnCrtExp dp and dq) fit the width classes
// of their primes.  Every RSA key has that shape; other records get the
// same result the variable-time way.  c is public (its length sets the
// work of its reductions).
BigNum *BnCrtExp(BigNum *out, const BigNum *c, const BigNum *p, const BigNum *q,
                 const BigNum *dp, const BigNum *dq, const BigNum *qinv);
BigNum *BnCrtExpD(BigNum *out, const BigNum *c, const BigNum *d, const BigNum *p,
                  const BigNum *q, const BigNum *qinv);

// ---- secret operands (RSA's private values; DSA's x, k, k^-1; Diffie-Hellman's x)
// Results equal those of the plain operations.  The secret operands are
// combined only with masks (the helpers are in bignum_secret.h).  A value
// derived from secrets that must choose a path is made public explicitly,
// through Declassify (frame/declassify.h), and says so in a CT: note.
//
// base^exp mod mod for an exponent below 2^expBits: a fixed window over
// expBits bits whatever the exponent's value, the base brought in by
// Montgomery products.  CT: constant-time in the exponent and the base;
// the modulus is public.  Even moduli, 0 and 1 (never a key's nor a
// group's), and expBits 0 or above 2048, take BnModExp, variable-time.
// (Secret moduli, the RSA primes, are BnCrtExp's business.)
BigNum *BnModExpSecret(const BigNum *base, const BigNum *exp, std::uint32_t expBits,
                       const BigNum *mod, BigNum *dst);
// x mod m for x below 2^xBits (xBits above 2048: all of x); the time
// follows xBits and the length of m.  CT for every nonzero m, m public.
BigNum *BnModSecret(const BigNum *x, std::uint32_t xBits, const BigNum *m, BigNum *dst);
// a b mod m for a, b below m (only their words up to m's length are read).
// CT for every nonzero m, m public.
BigNum *BnMulModSecret(const BigNum *a, const BigNum *b, const BigNum *m, BigNum *dst);
// (a + b) mod m for a, b below m.  CT for every nonzero m, m public.
BigNum *BnAddModSecret(const BigNum *a, const BigNum *b, const BigNum *m, BigNum *dst);
// a^-1 mod m as BnModInverse gives it, for a below m.  CT for an odd m
// above 1, m public, apart from one declassified bit: whether a is prime to
// m (when it is not, BnModInverse's cofactor is computed the variable-time
// way).
BigNum *BnModInverseSecret(const BigNum *a, const BigNum *m, BigNum *dst);
// 1 when a < b, else 0.  CT: a full-width subtraction; the result is as
// secret as the operands.
std::uint32_t BnLessSecret(const BigNum *a, const BigNum *b);
// BnByteLength, computed with masks.  CT: the result is as secret as x.
std::uint32_t BnByteLengthSecret(const BigNum *x);

// ---- byte strings at the exported boundary
std::uint32_t ByteStringLength(const std::uint8_t *bytes, std::uint32_t length);
std::uint32_t ByteStringBitLength(const std::uint8_t *bytes, std::uint32_t length);
void PutU16BE(std::uint8_t *buffer, std::uint32_t value);
std::uint32_t GetU16BE(const std::uint8_t *buffer);

}  // namespace xq

#endif  // XQ32_SRC_BIGNUM_BIGNUM_H
