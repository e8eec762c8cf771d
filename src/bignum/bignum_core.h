// The two building blocks of the big-number engine, written once as
// templates on their word counts: the schoolbook product and the long
// division (Knuth, TAOCP vol. 2, 4.3.1, Algorithm D, on 32-bit digits).
// The full-width operations instantiate them at 64 words, the exponentiation
// at its width class of 8, 16, 32 or 64 words.
#ifndef XQ32_SRC_BIGNUM_BIGNUM_CORE_H
#define XQ32_SRC_BIGNUM_BIGNUM_CORE_H

#include <cstdint>

#include "bignum/bignum.h"

namespace xq::bn {

using Word = std::uint32_t;
using DWord = std::uint64_t;

// What one long division did, for tests that must show the rare paths of
// Algorithm D are taken: estimates capped at 2^32 - 1 because the top words
// were equal, digit corrections in step D3, add-backs in step D6 and digits
// whose first estimate was two too large.
struct DivTrace {
    std::uint32_t capped;
    std::uint32_t corrections;
    std::uint32_t addBacks;
    std::uint32_t twoTooLarge;
};

// Index of the highest nonzero word of x[0..n-1], or -1 when all are zero.
inline int TopWord(const Word *x, unsigned n) noexcept {
    int i = static_cast<int>(n) - 1;
    while (i >= 0 && x[i] == 0) --i;
    return i;
}

// out[0..A+B-1] = a[0..A-1] * b[0..B-1].  out must not overlap a or b.
// Zero words at the top of either operand are skipped.  CT: the time
// follows the operands' lengths (public wherever this is used).
template <unsigned A, unsigned B>
inline void MulWords(const Word *a, const Word *b, Word *out) noexcept {
    for (unsigned k = 0; k < A + B; ++k) out[k] = 0;
    const int ta = TopWord(a, A), tb = TopWord(b, B);
    for (int i = 0; i <= ta; ++i) {
        const DWord ai = a[i];
        DWord carry = 0;
        for (int j = 0; j <= tb; ++j) {
            const DWord p = ai * b[j] + out[i + j] + carry;
            out[i + j] = static_cast<Word>(p);
            carry = p >> 32;
        }
        out[i + tb + 1] = static_cast<Word>(carry);
    }
}

// Divides u[0..N-1] by v[0..W-1]: the remainder goes to r[0..W-1] and, when
// q is not null, the quotient to q[0..N-1].  Every dividend is divided
// exactly: the scaled dividend keeps the carry word above its N words, so no
// size relation between u and v is assumed.  A zero divisor gives quotient 0
// and the low W words of u as the remainder (u = 0 * 0 + u).  r and q must
// not overlap u or v.  The scratch space holds the scaled dividend and
// divisor; callers with secret operands wipe through `scratch`.
template <unsigned N, unsigned W>
struct DivScratch {
    Word un[N + 2];
    Word vn[W];
};

// The division itself, on word counts known at run time: un holds N + 2
// words and vn W.
inline void DivRemWords(const Word *u, unsigned N, const Word *v, unsigned W, Word *q, Word *r,
                        Word *un, Word *vn, DivTrace *trace = nullptr) noexcept {
    const int t = TopWord(v, W);
    if (q != nullptr)
        for (unsigned i = 0; i < N; ++i) q[i] = 0;

    if (t < 0) {
        for (unsigned i = 0; i < W; ++i) r[i] = i < N ? u[i] : 0;
        return;
    }

    const int tu = TopWord(u, N);
    if (t == 0) {
        // One-word divisor: short division from the top nonzero word down.
        const DWord d = v[0];
        DWord rem = 0;
        for (int i = tu; i >= 0; --i) {
            const DWord cur = (rem << 32) | u[i];
            if (q != nullptr) q[i] = static_cast<Word>(cur / d);
            rem = cur % d;
        }
        r[0] = static_cast<Word>(rem);
        for (unsigned i = 1; i < W; ++i) r[i] = 0;
        return;
    }

    // A dividend with fewer words than the divisor is below it.
    if (tu < t) {
        for (unsigned i = 0; i < W; ++i) r[i] = i < N ? u[i] : 0;
        return;
    }

    // D1: normalise by multiplying both numbers with d = floor(2^32 / (v_t + 1)),
    // which sets the top bit of the divisor's leading word without shifting.
    // Only the words up to each number's top are scaled; the dividend gets
    // its carry word and a zero word above them.
    const Word d = (v[t] & 0x80000000u) != 0
                       ? 1u
                       : static_cast<Word>((DWord{1} << 32) / (DWord{v[t]} + 1));
    {
        DWord carry = 0;
        for (int i = 0; i <= t; ++i) {
            const DWord p = DWord{v[i]} * d + carry;
            vn[i] = static_cast<Word>(p);
            carry = p >> 32;
        }
        carry = 0;
        for (int i = 0; i <= tu; ++i) {
            const DWord p = DWord{u[i]} * d + carry;
            un[i] = static_cast<Word>(p);
            carry = p >> 32;
        }
        un[tu + 1] = static_cast<Word>(carry);
        un[tu + 2] = 0;
    }

    const int n = un[tu + 1] != 0 ? tu + 1 : tu;
    const unsigned ut = static_cast<unsigned>(t);
    const Word vt = vn[t];
    const Word vt1 = vn[t - 1];

    for (int jj = n - t; jj >= 0; --jj) {
        const unsigned j = static_cast<unsigned>(jj);
        const Word u2 = un[j + ut + 1];
        const Word u1 = un[j + ut];
        const Word u0 = un[j + ut - 1];

        // D3: estimate the digit from the top two words, then refine it with
        // the next word so that it is at most one too large.
        DWord qhat;
        DWord rhat;
        if (u2 >= vt) {
            qhat = 0xffffffffu;
            rhat = DWord{u1} + vt;
            if (trace != nullptr) ++trace->capped;
        } else {
            const DWord num = (DWord{u2} << 32) | u1;
            qhat = num / vt;
            rhat = num % vt;
        }
        const DWord firstEstimate = qhat;
        while (rhat <= 0xffffffffu && qhat * vt1 > ((rhat << 32) | u0)) {
            --qhat;
            rhat += vt;
            if (trace != nullptr) ++trace->corrections;
        }

        // D4: multiply and subtract over the divisor's t + 1 words; the words
        // above t are zero and would subtract nothing.
        DWord carry = 0;
        Word borrow = 0;
        for (unsigned i = 0; i <= ut; ++i) {
            const DWord p = qhat * vn[i] + carry;
            carry = p >> 32;
            const Word lo = static_cast<Word>(p);
            const Word x = un[i + j];
            const Word y = x - lo;
            const Word b1 = x < lo ? 1u : 0u;
            un[i + j] = y - borrow;
            borrow = b1 | (y < borrow ? 1u : 0u);
        }
        const Word top = un[j + ut + 1];
        const DWord sub = carry + borrow;
        un[j + ut + 1] = static_cast<Word>(DWord{top} - sub);

        // D5/D6: the subtraction went below zero, so the digit was one too
        // large: decrease it and add the divisor back.
        if (DWord{top} < sub) {
            --qhat;
            DWord c = 0;
            for (unsigned i = 0; i <= ut; ++i) {
                const DWord sum = DWord{un[i + j]} + vn[i] + c;
                un[i + j] = static_cast<Word>(sum);
                c = sum >> 32;
            }
            un[j + ut + 1] = static_cast<Word>(un[j + ut + 1] + c);
            if (trace != nullptr) ++trace->addBacks;
        }
        if (trace != nullptr && firstEstimate - qhat == 2) ++trace->twoTooLarge;
        if (q != nullptr) q[j] = static_cast<Word>(qhat);
    }

    // D8: the remainder is the low t + 1 words divided by d, exactly.
    for (unsigned i = 0; i < W; ++i) r[i] = 0;
    DWord rem = 0;
    for (int i = t; i >= 0; --i) {
        const DWord cur = (rem << 32) | un[i];
        r[i] = static_cast<Word>(cur / d);
        rem = cur % d;
    }
}

template <unsigned N, unsigned W>
void DivRem(const Word *u, const Word *v, Word *q, Word *r, DivScratch<N, W> &s,
            DivTrace *trace = nullptr) noexcept {
    DivRemWords(u, N, v, W, q, r, s.un, s.vn, trace);
}

// The full-width division giving quotient and remainder at once, as BnDiv and
// BnMod (q and r may alias a or b); trace, when given, counts Algorithm D's rare paths.
void DivMod(const BigNum *a, const BigNum *b, BigNum *q, BigNum *r,
            DivTrace *trace = nullptr) noexcept;

}  // namespace xq::bn

#endif  // XQ32_SRC_BIGNUM_BIGNUM_CORE_H
