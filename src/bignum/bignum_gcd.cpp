// Greatest common divisor, least common multiple and the modular inverse,
// all by Euclid's algorithm on remainders (Knuth, TAOCP vol. 2, 4.5.2).
#include <algorithm>

#include "bignum/bignum.h"
#include "bignum/bignum_core.h"
#include "frame/frame.h"

namespace xq {

using bn::DWord;
using bn::Word;

namespace {

struct LcmState {
    BigNum g;
    BigNum q;
};

struct GcdState {
    BigNum u;
    BigNum v;
    BigNum r;
    bn::DivScratch<kBnWords, kBnWords> scratch;
};

struct InverseState {
    BigNum r[2];
    BigNum t[2];
    BigNum q;
    BigNum rem;
    BigNum m;
    bn::DivScratch<kBnWords, kBnWords> scratch;
};

}  // namespace

BigNum *BnGcd(const BigNum *a, const BigNum *b, BigNum *dst) {
    Wiped<GcdState> s;
    BnCopy(&s->u, a);
    BnCopy(&s->v, b);
    // u, v = v, u mod v until v = 0; the remainders shrink, so the numbers
    // rotate through three slots instead of being copied.
    BigNum *u = &s->u, *v = &s->v, *r = &s->r;
    while (!BnIsZero(v)) {
        bn::DivRem<kBnWords, kBnWords>(u->w, v->w, nullptr, r->w, s->scratch);
        BigNum *const oldU = u;
        u = v;
        v = r;
        r = oldU;
    }
    return BnCopy(dst, u);
}

BigNum *BnGcd(BigNum *x, const BigNum *b) { return BnGcd(x, b, x); }

BigNum *BnLcm(const BigNum *a, const BigNum *b, BigNum *dst) {
    Wiped<LcmState> s;
    BnGcd(a, b, &s->g);
    BnDiv(a, &s->g, &s->q);  // gcd(0, 0) = 0 divides to 0, so lcm(0, 0) = 0
    BnMul(&s->q, b, &s->q);
    return BnCopy(dst, &s->q);
}

BigNum *BnLcm(BigNum *x, const BigNum *b) { return BnLcm(x, b, x); }

BigNum *BnModInverse(const BigNum *a, const BigNum *m, BigNum *dst) {
    Wiped<InverseState> s;
    BnCopy(&s->m, m);
    if (BnIsZero(&s->m)) return BnZero(dst);  // no residues modulo 0
    // Both pairs keep r = t * a (mod m); t is read in two's complement.
    // Every remainder is at most max(a, m), and so is every |t| (the
    // extended algorithm's cofactors never exceed the larger input), so the
    // work runs over the n words that takes, and t over two more (all 64 at the widest, where arithmetic
    // wraps modulo 2^2048 as everywhere): nothing above them is ever set.
    const int top = std::max(bn::TopWord(a->w, kBnWords), bn::TopWord(s->m.w, kBnWords));
    const unsigned n = static_cast<unsigned>(top) + 1;
    const unsigned tw = n + 2 < kBnWords ? n + 2 : kBnWords;
    BnCopy(&s->r[0], &s->m);
    BnZero(&s->t[0]);
    BnCopy(&s->r[1], a);
    BnSetWord(&s->t[1], 1);
    unsigned i = 0;
    while (bn::TopWord(s->r[1 - i].w, n) >= 0) {
        bn::DivRemWords(s->r[i].w, n, s->r[1 - i].w, n, s->q.w, s->rem.w, s->scratch.un,
                        s->scratch.vn);
        for (unsigned k = 0; k < n; ++k) s->r[i].w[k] = s->rem.w[k];
        // t[i] -= q t[1 - i], modulo 2^(32 tw): most quotients are one word.
        const int qTop = bn::TopWord(s->q.w, n);
        Word *ti = s->t[i].w;
        const Word *tj = s->t[1 - i].w;
        for (int qk = 0; qk <= qTop; ++qk) {
            const DWord qw = s->q.w[qk];
            DWord carry = 0;
            Word borrow = 0;
            for (unsigned k = static_cast<unsigned>(qk); k < tw; ++k) {
                const DWord p = qw * tj[k - qk] + carry;
                carry = p >> 32;
                const Word lo = static_cast<Word>(p);
                const Word x = ti[k];
                const Word y = x - lo;
                ti[k] = y - borrow;
                borrow = (x < lo ? 1u : 0u) | (y < borrow ? 1u : 0u);
            }
        }
        i = 1 - i;
    }
    // Sign-extend t[i] from its tw words to the full width.
    const Word fill = (s->t[i].w[tw - 1] & 0x80000000u) != 0 ? 0xFFFFFFFFu : 0u;
    for (unsigned k = tw; k < kBnWords; ++k) s->t[i].w[k] = fill;
    if (BnIsNegative(&s->t[i])) BnAddTo(&s->t[i], &s->m);
    // a = m leaves t = 1, outside [0, m) when m = 1.
    if (BnGreaterEq(&s->t[i], &s->m)) BnMod(&s->t[i], &s->m);
    return BnCopy(dst, &s->t[i]);
}

BigNum *BnModInverse(BigNum *x, const BigNum *m) { return BnModInverse(x, m, x); }

}  // namespace xq
