// Montgomery multiplication (P. L. Montgomery, "Modular multiplication
// without trial division", Math. Comp. 44, 1985) for the exponentiation of
// odd moduli, in the separated form of Koc, Acar and Kaliski ("Analyzing and
// comparing Montgomery multiplication algorithms", IEEE Micro 16(3), 1996).
// Numbers are L limbs; a limb
// is 64 bits where the compiler offers a 128-bit product and 32 bits
// otherwise (the 32-bit Windows build), so the same code serves both.
//
// Two kernels compute the products: the portable one below, and on x86-64
// the MULX/ADCX/ADOX kernel of bignum_mulx.cpp for the widths RSA, DSA and
// Diffie-Hellman use (L = 4, 8, 16 and 32 limbs of 64 bits).  The kernel is
// a member of the Montgomery object, chosen from the processor's feature
// word unless the caller names one (the tests run each kernel directly).
#ifndef XQ32_SRC_BIGNUM_BIGNUM_MONT_H
#define XQ32_SRC_BIGNUM_BIGNUM_MONT_H

#include <cstdint>

#include "bignum/bignum_core.h"
#include "platform/cpu.h"

#if defined(__x86_64__) && defined(__GNUC__) && defined(__SIZEOF_INT128__)
#define XQ_BN_MULX 1
#define XQ_BN_IFMA 1
#else
#define XQ_BN_MULX 0
#define XQ_BN_IFMA 0
#endif

namespace xq::bn {

#if defined(__SIZEOF_INT128__)
using Limb = std::uint64_t;
__extension__ typedef unsigned __int128 WideLimb;
#else
using Limb = std::uint32_t;
using WideLimb = std::uint64_t;
#endif
constexpr unsigned kLimbBits = 8 * sizeof(Limb);
constexpr unsigned kWordsPerLimb = sizeof(Limb) / sizeof(Word);

// Limbs from 32-bit words, least significant first, and back.
template <unsigned L>
inline void WordsToLimbs(const Word *w, Limb *x) noexcept {
    for (unsigned i = 0; i < L; ++i) {
        Limb v = 0;
        for (unsigned k = 0; k < kWordsPerLimb; ++k)
            v |= static_cast<Limb>(w[i * kWordsPerLimb + k]) << (32 * k);
        x[i] = v;
    }
}

template <unsigned L>
inline void LimbsToWords(const Limb *x, Word *w) noexcept {
    for (unsigned i = 0; i < L; ++i)
        for (unsigned k = 0; k < kWordsPerLimb; ++k)
            w[i * kWordsPerLimb + k] = static_cast<Word>(x[i] >> (32 * k));
}

enum class MontKernel : std::uint8_t {
    kAuto = 0,  // the fastest kernel this build and processor run, chosen on first use
    kPortable,  // C++ on the widest product the compiler offers
    kMulx,      // x86-64 BMI2 and ADX (64-bit limbs, L = 4, 8, 16, 32)
};

// Whether this build has kernel k for L limbs.
template <unsigned L>
constexpr bool KernelBuilt(MontKernel k) noexcept {
    if (k == MontKernel::kPortable) return true;
    if (k == MontKernel::kMulx)
        return XQ_BN_MULX && kLimbBits == 64 && (L == 4 || L == 8 || L == 16 || L == 32);
    return false;
}

// Whether this processor runs kernel k.
inline bool KernelRuns(MontKernel k) noexcept {
    return k == MontKernel::kPortable || (k == MontKernel::kMulx && cpu::Has(cpu::kBmi2Adx));
}

template <unsigned L>
inline MontKernel BestKernel() noexcept {
    if (KernelBuilt<L>(MontKernel::kMulx) && KernelRuns(MontKernel::kMulx)) return MontKernel::kMulx;
    return MontKernel::kPortable;
}

#if XQ_BN_MULX
// The MULX/ADCX/ADOX kernel (bignum_mulx.cpp), for L = 4, 8, 16, 32: out =
// a b / R, a^2 / R and a / R mod n for operands below n, through the
// working limbs t (2L) and, for the square at L = 32, scratch (L).
namespace mulx {
template <unsigned L>
void Mul(const Limb *a, const Limb *b, const Limb *n, Limb n0, Limb *t, Limb *out) noexcept;
template <unsigned L>
void Sqr(const Limb *a, const Limb *n, Limb n0, Limb *t, Limb *scratch, Limb *out) noexcept;
template <unsigned L>
void Redc(const Limb *a, const Limb *n, Limb n0, Limb *t, Limb *out) noexcept;
template <unsigned L>
void Finish(const Limb *r, Limb carry, const Limb *n, Limb *out) noexcept;
// x[0..L] -= q y[0..L-1] modulo 2^(64 (L + 1)).
template <unsigned L>
void SubMul(Limb *x, const Limb *y, Limb q) noexcept;
}  // namespace mulx
#endif

#if XQ_BN_IFMA
// Two exponentiations at once on AVX-512 IFMA (bignum_ifma.cpp), for the
// two halves of the Chinese-remainder operation of a 1024-bit or a
// 2048-bit key: out[s] = base[s]^exp[s] mod mod[s] for s = 0, 1, with the
// moduli of `words` words (16 or 32), odd and above 2^(16 words), each
// base any number of 64 words (it is reduced), each exponent below 2^bits
// (1 <= bits <= 32 words).  out[s] (`words` words) may be base[s] or
// exp[s].  CT: constant-time in the bases, the exponents and the moduli;
// the work follows words and bits only.
namespace ifma {
inline bool Runs() noexcept { return cpu::Has(cpu::kAvx512Ifma); }
void PowPair(unsigned words, const Word *const base[2], const Word *const exp[2], unsigned bits,
             const Word *const mod[2], Word *const out[2]) noexcept;
}  // namespace ifma
#endif

// out = table[index] of `size` entries (index below size), reading every
// entry and combining them under masks (bignum_select.cpp; AVX2 where the
// processor has it).  CT: neither memory addresses nor branches depend on
// index.
template <unsigned L>
void SelectEntry(const Limb (*table)[L], unsigned size, unsigned index, Limb *out) noexcept;

// out = a - b over L limbs, returning the borrow out.  CT: no branch.
template <unsigned L>
inline Limb SubLimbs(const Limb *a, const Limb *b, Limb *out) noexcept {
    Limb borrow = 0;
    for (unsigned j = 0; j < L; ++j) {
        const Limb x = a[j];
        const Limb d = x - b[j];
        const Limb b1 = static_cast<Limb>(x < b[j]);
        out[j] = d - borrow;
        borrow = b1 | static_cast<Limb>(d < borrow);
    }
    return borrow;
}

// out = mask ? a : b, limb by limb (mask all ones or zero).
template <unsigned L>
inline void SelectLimbs(Limb mask, const Limb *a, const Limb *b, Limb *out) noexcept {
    for (unsigned j = 0; j < L; ++j) out[j] = (a[j] & mask) | (b[j] & ~mask);
}

// -n^-1 mod 2^kLimbBits for odd n0, by Newton's iteration x = x (2 - n x),
// which doubles the correct low bits from the 3 that x = n0 already has.
inline Limb MontgomeryFactor(Limb n0) noexcept {
    Limb x = n0;
    for (int i = 0; i < 5; ++i) x = static_cast<Limb>(x * static_cast<Limb>(2 - n0 * x));
    return static_cast<Limb>(0 - x);
}

// (c2 c1 c0) += x y: one product into a three-limb column accumulator.
inline void MulAdd(Limb &c0, Limb &c1, Limb &c2, Limb x, Limb y) noexcept {
    const WideLimb p = static_cast<WideLimb>(x) * y;
    const Limb lo = static_cast<Limb>(p);
    Limb hi = static_cast<Limb>(p >> kLimbBits);
    c0 += lo;
    hi += static_cast<Limb>(c0 < lo);  // hi <= 2^k - 2, so this cannot wrap
    c1 += hi;
    c2 += static_cast<Limb>(c1 < hi);
}

// Montgomery products modulo an odd n of L limbs, R = 2^(kLimbBits L).
// The portable kernel forms products column by column (product scanning,
// the "FIPS" method of Koc et al.), which keeps the running column in three
// registers instead of a double-width array in memory; squares form their
// half product row by row and are then reduced column by column.  Inputs
// below n give results below n, and every output may be one of the inputs.
// All working limbs are members, so that wiping the object wipes every
// trace of the operands.
//
// CT: every kernel runs in time independent of the operands (and of n
// beyond L); the kernel itself is chosen from public facts only.
template <unsigned L>
struct Montgomery {
    Limb n[L];
    Limb n0;        // -n^-1 mod 2^kLimbBits
    MontKernel kernel;  // kAuto (zero) until the first product
    Limb t[2 * L];  // a product before its reduction
    Limb m[L];      // the multiples of n added, one per column
    Limb r[L];      // the result before its final subtraction
    Limb diff[L];   // r - n

    static constexpr bool kMulxBuilt = KernelBuilt<L>(MontKernel::kMulx);

    // Sets the modulus (odd) and the kernel.
    void Setup(const Limb *modulus, MontKernel k = MontKernel::kAuto) noexcept {
        for (unsigned j = 0; j < L; ++j) n[j] = modulus[j];
        n0 = MontgomeryFactor(n[0]);
        kernel = KernelBuilt<L>(k) ? k : MontKernel::kAuto;
    }

    MontKernel Kernel() noexcept {
        if (kernel == MontKernel::kAuto) kernel = BestKernel<L>();
        return kernel;
    }

    // out = a / R mod n: a number out of the Montgomery domain.
    void Redc(const Limb *a, Limb *out) noexcept {
#if XQ_BN_MULX
        if constexpr (kMulxBuilt)
            if (Kernel() == MontKernel::kMulx) return mulx::Redc<L>(a, n, n0, t, out);
#endif
        for (unsigned j = 0; j < L; ++j) {
            t[j] = a[j];
            t[L + j] = 0;
        }
        Reduce(out);
    }

    // x = 2x mod n for x below n.
    void Double(Limb *x) noexcept {
        const Limb top = x[L - 1] >> (kLimbBits - 1);
        for (unsigned j = L - 1; j > 0; --j) r[j] = (x[j] << 1) | (x[j - 1] >> (kLimbBits - 1));
        r[0] = x[0] << 1;
#if XQ_BN_MULX
        if constexpr (kMulxBuilt)
            if (Kernel() == MontKernel::kMulx) return mulx::Finish<L>(r, top, n, x);
#endif
        Finish(top, x);
    }

    // rr = R^2 mod n for a public n (secret moduli take the constant-time
    // SecretModulus::Init), one limb of the power at a time.  With
    // n' = n 2^s normalised (the top bit of its top limb set) over the Ln
    // limbs of n, x starts as 2^(kLimbBits Ln) - n' (below n'), and each
    // step shifts x up by a limb (x slides down t, so the shift costs
    // nothing), or at the end by s bits, and subtracts q n'.  q is estimated
    // from the top limbs of x and n' by the reciprocal of the top limb of n'
    // (N. Moller and T. Granlund, "Improved division by invariant integers",
    // IEEE Trans. Computers 60(2), 2011) and refined with the next limb
    // (Knuth, TAOCP vol. 2, 4.3.1, Algorithm D, step D3), which leaves it
    // the true quotient or, rarely, one above it; n' is then added back.
    // 2^(2K + s) mod n' is 2^s R^2 mod n.  CT: not constant-time in n (the
    // add-back and the limb count); the work is about one product's.
    void RSquaredPublic(Limb *rr) noexcept {
        unsigned ln = L;
        while (ln > 1 && n[ln - 1] == 0) --ln;
        unsigned shift = 0;
        while (((n[ln - 1] << shift) >> (kLimbBits - 1)) == 0) ++shift;
        Limb *np = m;  // n'
        for (unsigned j = ln; j-- > 0;)
            np[j] = (n[j] << shift) | (shift != 0 && j > 0 ? n[j - 1] >> (kLimbBits - shift) : 0);
        const Limb d = np[ln - 1], d1 = ln > 1 ? np[ln - 2] : 0;
        const Limb v = static_cast<Limb>(((static_cast<WideLimb>(~d) << kLimbBits) | ~Limb{0}) / d);
        unsigned pos = 2 * L - ln;  // x is t[pos .. pos + ln - 1]
        Limb borrow = 0;
        for (unsigned j = 0; j < ln; ++j) {
            t[pos + j] = static_cast<Limb>(0 - np[j] - borrow);
            borrow = static_cast<Limb>((np[j] | borrow) != 0);
        }
        bool last = shift != 0;
        for (;;) {
            Limb *x = t;
            if (pos > 0) {
                x = t + --pos;  // x 2^kLimbBits over ln + 1 limbs
                x[0] = 0;
            } else if (last) {
                last = false;  // x 2^shift
                x[ln] = x[ln - 1] >> (kLimbBits - shift);
                for (unsigned j = ln - 1; j > 0; --j) x[j] = (x[j] << shift) | (x[j - 1] >> (kLimbBits - shift));
                x[0] <<= shift;
            } else {
                break;
            }
            const Limb u1 = x[ln], u0 = x[ln - 1], u2 = ln > 1 ? x[ln - 2] : 0;
            Limb q = ~Limb{0};
            if (u1 < d) {
                // Moller and Granlund, Algorithm 4, then step D3.
                const WideLimb p = static_cast<WideLimb>(v) * u1 +
                                   ((static_cast<WideLimb>(u1) << kLimbBits) | u0);
                q = static_cast<Limb>((p >> kLimbBits) + 1);
                Limb rem = static_cast<Limb>(u0 - q * d);
                if (rem > static_cast<Limb>(p)) {
                    --q;
                    rem += d;
                }
                if (rem >= d) {
                    ++q;
                    rem -= d;
                }
                for (int k = 0; k < 2; ++k) {
                    if (static_cast<WideLimb>(q) * d1 <= ((static_cast<WideLimb>(rem) << kLimbBits) | u2)) break;
                    --q;
                    const Limb before = rem;
                    rem += d;
                    if (rem < before) break;  // rem reached 2^kLimbBits: no further step
                }
            }
            SubMul(x, np, q, ln);
            // x is now in [-2n', n'): its top limb is 0 exactly when x >= 0.
            while (x[ln] != 0) {
                Limb c = 0;
                for (unsigned j = 0; j < ln; ++j) {
                    const WideLimb sum = static_cast<WideLimb>(x[j]) + np[j] + c;
                    x[j] = static_cast<Limb>(sum);
                    c = static_cast<Limb>(sum >> kLimbBits);
                }
                x[ln] += c;
            }
        }
        for (unsigned j = 0; j < L; ++j)
            rr[j] = j >= ln ? 0
                            : (t[j] >> shift) |
                                  (shift != 0 && j + 1 < ln ? t[j + 1] << (kLimbBits - shift) : 0);
    }

    // x[0..ln] -= q y[0..ln-1] modulo 2^(kLimbBits (ln + 1)).
    void SubMul(Limb *x, const Limb *y, Limb q, unsigned ln) noexcept {
#if XQ_BN_MULX
        if constexpr (kMulxBuilt)
            if (ln == L && Kernel() == MontKernel::kMulx) return mulx::SubMul<L>(x, y, q);
#endif
        Limb carry = 0, sub = 0;
        for (unsigned j = 0; j < ln; ++j) {
            const WideLimb prod = static_cast<WideLimb>(q) * y[j] + carry;
            carry = static_cast<Limb>(prod >> kLimbBits);
            const Limb lo = static_cast<Limb>(prod);
            const Limb xj = x[j];
            x[j] = xj - lo - sub;
            sub = static_cast<Limb>(xj < lo || (xj == lo && sub != 0));
        }
        x[ln] = x[ln] - carry - sub;
    }

    // out = r + extra R, less n when that is not below n.  The
    // subtraction is chosen by mask, not by branch.
    void Finish(Limb extra, Limb *out) noexcept {
        const Limb borrow = SubLimbs<L>(r, n, diff);
        SelectLimbs<L>(static_cast<Limb>(0 - (extra | (borrow ^ 1))), diff, r, out);
    }

    // out = a b / R mod n.
    void Mul(const Limb *a, const Limb *b, Limb *out) noexcept {
#if XQ_BN_MULX
        if constexpr (kMulxBuilt)
            if (Kernel() == MontKernel::kMulx) return mulx::Mul<L>(a, b, n, n0, t, out);
#endif
        Limb c0 = 0, c1 = 0, c2 = 0;
        for (unsigned i = 0; i < L; ++i) {
            for (unsigned j = 0; j < i; ++j) {
                MulAdd(c0, c1, c2, a[j], b[i - j]);
                MulAdd(c0, c1, c2, m[j], n[i - j]);
            }
            MulAdd(c0, c1, c2, a[i], b[0]);
            m[i] = static_cast<Limb>(c0 * n0);
            MulAdd(c0, c1, c2, m[i], n[0]);  // clears the column's low limb
            c0 = c1;
            c1 = c2;
            c2 = 0;
        }
        for (unsigned i = L; i < 2 * L - 1; ++i) {
            for (unsigned j = i - L + 1; j < L; ++j) {
                MulAdd(c0, c1, c2, a[j], b[i - j]);
                MulAdd(c0, c1, c2, m[j], n[i - j]);
            }
            r[i - L] = c0;
            c0 = c1;
            c1 = c2;
            c2 = 0;
        }
        r[L - 1] = c0;
        Finish(c1, out);
    }

    // out = a^2 / R mod n: the products a_i a_j (i < j) once, doubled, plus
    // the squares a_i^2, then the reduction of that double-width t.
    void Sqr(const Limb *a, Limb *out) noexcept {
#if XQ_BN_MULX
        if constexpr (kMulxBuilt)
            if (Kernel() == MontKernel::kMulx) return mulx::Sqr<L>(a, n, n0, t, r, out);
#endif
        for (unsigned k = 0; k < 2 * L; ++k) t[k] = 0;
        for (unsigned i = 0; i + 1 < L; ++i) {
            const Limb ai = a[i];
            Limb c = 0;
            for (unsigned j = i + 1; j < L; ++j) {
                const WideLimb p = static_cast<WideLimb>(ai) * a[j] + t[i + j] + c;
                t[i + j] = static_cast<Limb>(p);
                c = static_cast<Limb>(p >> kLimbBits);
            }
            t[i + L] = c;
        }
        Limb top = 0;
        for (unsigned k = 0; k < 2 * L; ++k) {
            const Limb v = t[k];
            t[k] = static_cast<Limb>(v << 1) | top;
            top = v >> (kLimbBits - 1);
        }
        Limb c = 0;
        for (unsigned i = 0; i < L; ++i) {
            const WideLimb sq = static_cast<WideLimb>(a[i]) * a[i];
            const WideLimb lo = static_cast<WideLimb>(t[2 * i]) + static_cast<Limb>(sq) + c;
            t[2 * i] = static_cast<Limb>(lo);
            const WideLimb hi = static_cast<WideLimb>(t[2 * i + 1]) +
                                static_cast<Limb>(sq >> kLimbBits) +
                                static_cast<Limb>(lo >> kLimbBits);
            t[2 * i + 1] = static_cast<Limb>(hi);
            c = static_cast<Limb>(hi >> kLimbBits);
        }
        Reduce(out);
    }

    // out = t / R mod n for t < n R, column by column.  The unroll hints were
    // chosen by measurement: they let the compiler overlap consecutive carry
    // chains.
    void Reduce(Limb *out) noexcept {
        Limb c0 = 0, c1 = 0, c2 = 0;
        for (unsigned i = 0; i < L; ++i) {
            c0 += t[i];
            const Limb k = static_cast<Limb>(c0 < t[i]);
            c1 += k;
            c2 += static_cast<Limb>(c1 < k);
#pragma GCC unroll 2
            for (unsigned j = 0; j < i; ++j) MulAdd(c0, c1, c2, m[j], n[i - j]);
            m[i] = static_cast<Limb>(c0 * n0);
            MulAdd(c0, c1, c2, m[i], n[0]);
            c0 = c1;
            c1 = c2;
            c2 = 0;
        }
        for (unsigned i = L; i < 2 * L; ++i) {
            c0 += t[i];
            const Limb k = static_cast<Limb>(c0 < t[i]);
            c1 += k;
            c2 += static_cast<Limb>(c1 < k);
#pragma GCC unroll 2
            for (unsigned j = i - L + 1; j < L; ++j) MulAdd(c0, c1, c2, m[j], n[i - j]);
            r[i - L] = c0;
            c0 = c1;
            c1 = c2;
            c2 = 0;
        }
        Finish(c0, out);
    }
};

// BnModExp (secretBits 0) and BnModExpSecret on a named kernel, for tests
// that run every kernel; a kernel this build lacks for the width is
// replaced by the best one.
BigNum *ModExpKernel(const BigNum *base, const BigNum *exp, const BigNum *mod, BigNum *dst,
                     MontKernel kernel, std::uint32_t secretBits = 0);

}  // namespace xq::bn

#endif  // XQ32_SRC_BIGNUM_BIGNUM_MONT_H
