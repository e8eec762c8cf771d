// Arithmetic for secret operands inside the big-number engine: Montgomery
// arithmetic modulo a secret odd modulus (an RSA prime, or the public
// modulus of DSA and Diffie-Hellman with a secret exponent), the
// fixed-window exponentiation on it, and the masked helpers they share.
// The exponentiations (bignum_exp.cpp), the Chinese-remainder operation
// (bignum_crt.cpp) and the BnXxxSecret forms (bignum_secret.cpp) are built
// from these.
//
// CT: nothing here branches on, or indexes memory by, the values it works
// on (InitPublic, for public moduli, apart).  What the work depends on is
// public by construction: the width class
// W of the modulus (a template parameter), word counts and exponent bit
// counts given by the caller.  Facts about a secret modulus that choose a
// path (its width class, whether it is odd and above 1) are computed here
// with masks and declassified by the caller (frame/declassify.h).
#ifndef XQ32_SRC_BIGNUM_BIGNUM_SECRET_H
#define XQ32_SRC_BIGNUM_BIGNUM_SECRET_H

#include <cstdint>

#include "bignum/bignum.h"
#include "bignum/bignum_core.h"
#include "bignum/bignum_mont.h"

namespace xq::bn {

// All ones when x is nonzero, else 0.
inline Word NonZeroMask(Word x) noexcept { return 0u - ((x | (0u - x)) >> 31); }

// The width class of x: the smallest of 8, 16, 32 and 64 words that holds
// it (8 for 0), as BnModExp chooses it.  CT: computed with masks, not yet
// public: callers that branch on it declassify it first.
std::uint32_t WidthClassOf(const BigNum *x) noexcept;

// 1 when x is odd and above 1, else 0.  CT: masks only.
std::uint32_t OddAboveOne(const BigNum *x) noexcept;

// 1 when x < 2^(32 words), else 0.  CT: masks only.
std::uint32_t FitsWords(const BigNum *x, unsigned words) noexcept;

// out = u mod m for the `bits` low bits of u (words above are not read), m
// being `words` words (1..64) and nonzero (a zero word on top allowed); u
// has at most 128 words.  Knuth's Algorithm D on a modulus normalised by a
// masked shift, with masked digit corrections.  out gets `words` words.
// CT: the time follows bits and words only; m and u are used only through
// masks and shifts.  (bignum_secret.cpp)
void ReduceSecret(const Word *u, unsigned bits, const Word *m, unsigned words,
                  Word *out) noexcept;

// The largest window of the fixed-window exponentiation.
inline constexpr unsigned kSecretWindowMax = 5;

// Montgomery arithmetic modulo an odd m above 1 of width class W, R =
// 2^(32 W), and the fixed-window exponentiation on it.  W > 8 also
// requires m >= 2^(16 W) (its top word at W/2 or above), as the width class
// guarantees.  Every member is working state, so wiping the object wipes
// every trace of the operands; keeping the table and the running power in
// the same object as the modulus also lets the compiler see that they do
// not overlap.  (bignum_exp.cpp)
template <unsigned W>
struct SecretModulus {
    static constexpr unsigned L = W / kWordsPerLimb;
    Montgomery<L> mont;
    Limb rr[L];    // R^2 mod m
    Limb oneR[L];  // R mod m: 1 in the Montgomery domain
    Limb one[L];   // 1, for leaving the domain
    Limb chunk[L];
    Limb sum[L];
    Limb diff[L];
    Limb acc[L];  // the power: base R mod m before Pow, base^e R mod m after

    // Takes m from its low W words and prepares R mod m (by modular
    // doublings from 2^(16 W), or from 1 for W = 8) and R^2 mod m (by
    // squaring 2R mod m log2(32 W) times), without division.
    // CT: for a secret m.
    void Init(const Word *m) noexcept;

    // The same for a public m, with R^2 mod m computed the public way
    // (Montgomery::RSquaredPublic), and the kernel chosen.
    // CT: not constant-time in m.
    void InitPublic(const Word *m, MontKernel kernel) noexcept;

    // out = v R mod m for the number v of `words` words (any value, also at
    // or above m): Horner's rule over its W-word chunks, each brought in by
    // a product with R^2.  That product has one factor below R and one below
    // m, within the bound (below m R) that Montgomery's reduction requires
    // of every kernel.  CT: the work follows `words` only.
    void ToMont(const Word *v, unsigned words, Limb *out) noexcept;

    // out = a / R mod m: back from the Montgomery domain.  CT.
    void FromMont(const Limb *a, Limb *out) noexcept;

    // out = (a + b) mod m and (a - b) mod m for a, b below m.  CT: one
    // subtraction or addition of m, kept by a mask.
    void AddMod(const Limb *a, const Limb *b, Limb *out) noexcept;
    void SubMod(const Limb *a, const Limb *b, Limb *out) noexcept;

    // acc = acc^e over the exponent bits 0 .. bits - 1 (e must be below
    // 2^bits; bits 1..2048), in the Montgomery domain: a fixed window,
    // whatever the exponent's value, reading every table entry at each
    // lookup.  Leading zero windows multiply by the entry for 1.
    // CT: the sequence of products and the memory touched depend on bits
    // only.
    void Pow(const Word *e, unsigned bits) noexcept;
};

// Calls f.template operator()<W>() for the width class W (8, 16, 32, 64),
// which must be public.
template <class F>
inline void WithWidth(std::uint32_t width, F &&f) {
    switch (width) {
        case 8: f.template operator()<8>(); break;
        case 16: f.template operator()<16>(); break;
        case 32: f.template operator()<32>(); break;
        default: f.template operator()<64>(); break;
    }
}

}  // namespace xq::bn

#endif  // XQ32_SRC_BIGNUM_BIGNUM_SECRET_H
