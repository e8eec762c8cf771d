// The Montgomery kernel for x86-64 processors with BMI2 and ADX: MULX forms
// each 64 x 64-bit product without touching the flags, and ADCX and ADOX add
// with two independent carry chains (the carry flag and the overflow flag),
// so a row of products accumulates its low halves on one chain and its high
// halves on the other without a carry fix-up between them (Intel,
// "New Instructions Supporting Large Integer Arithmetic on Intel
// Architecture Processors", 2012).  GCC turns the carry intrinsics into
// plain ADC on one chain, so the rows are written in inline assembly.
//
// The product and the reduction are separated (Koc, Acar and Kaliski's SOS
// form): t = a b over 2L limbs row by row, then L reduction rows t += m_i n
// 2^(64 i) with m_i = t_i n0, leaving the result in the high half.  A
// square forms each product a_i a_j (i < j) once, doubles the sum and adds
// the squares a_i^2 in one pass with the two chains.
//
// CT: no branch and no memory address depends on the operands: the row
// loops run a fixed count set by L, and the final subtraction is chosen
// with CMOV.
#include "bignum/bignum_mont.h"

#if XQ_BN_MULX

namespace xq::bn::mulx {
namespace {

// Assembler text shared by the rows.  A row multiplies the limbs of the
// operand at %[y] by %rdx and adds them to the limbs at %[t]; the symbols
// xq_y and xq_t are the limb offsets of the next product, and xq_p counts
// the products so that their high halves alternate between %r8 and %r9
// (the high half of product p is added one position up, by the next
// product).  %rax takes each low half.

// t[xq_t] = lo(rdx y[xq_y]) + previous high half, on the carry chain
// (a row into fresh limbs).
#define XQ_FRESH_STEP                                   \
    ".if (xq_p & 1) == 0\n\t"                           \
    "mulxq 8*xq_y(%[y]), %%rax, %%r9\n\t"               \
    "adcxq %%r8, %%rax\n\t"                             \
    ".else\n\t"                                         \
    "mulxq 8*xq_y(%[y]), %%rax, %%r8\n\t"               \
    "adcxq %%r9, %%rax\n\t"                             \
    ".endif\n\t"                                        \
    "movq %%rax, 8*xq_t(%[t])\n\t"                      \
    ".set xq_y, xq_y + 1\n\t"                           \
    ".set xq_t, xq_t + 1\n\t"                           \
    ".set xq_p, xq_p + 1\n\t"

// t[xq_t] += lo(rdx y[xq_y]) on the overflow chain, + previous high half on
// the carry chain.  The new t of the second product stays in %r11 as well
// (the reduction takes its next multiplier from it).
#define XQ_ACC_STEP                                     \
    ".if (xq_p & 1) == 0\n\t"                           \
    "mulxq 8*xq_y(%[y]), %%rax, %%r9\n\t"               \
    "adoxq 8*xq_t(%[t]), %%rax\n\t"                     \
    "adcxq %%r8, %%rax\n\t"                             \
    ".else\n\t"                                         \
    "mulxq 8*xq_y(%[y]), %%rax, %%r8\n\t"               \
    "adoxq 8*xq_t(%[t]), %%rax\n\t"                     \
    "adcxq %%r9, %%rax\n\t"                             \
    ".endif\n\t"                                        \
    "movq %%rax, 8*xq_t(%[t])\n\t"                      \
    ".if xq_p == 1\n\t"                                 \
    "movq %%rax, %%r11\n\t"                             \
    ".endif\n\t"                                        \
    ".set xq_y, xq_y + 1\n\t"                           \
    ".set xq_t, xq_t + 1\n\t"                           \
    ".set xq_p, xq_p + 1\n\t"

// The high half of the row's last product, with both chains' carries
// folded in, into %rax.  The row's sum fits in one limb above the row, so
// nothing overflows and both flags end clear.
#define XQ_ROW_TOP                                      \
    ".if (xq_p & 1) == 0\n\t"                           \
    "movq %%r8, %%rax\n\t"                              \
    ".else\n\t"                                         \
    "movq %%r9, %%rax\n\t"                              \
    ".endif\n\t"                                        \
    "movl $0, %%r10d\n\t"                               \
    "adoxq %%r10, %%rax\n\t"                            \
    "adcxq %%r10, %%rax\n\t"

// Row loop entry for the moving pointers: rows at %[t] of count %%ecx.
#define XQ_ROW_START(Y_FIRST, T_FIRST) \
    ".set xq_y, " Y_FIRST "\n\t"       \
    ".set xq_t, " T_FIRST "\n\t"       \
    ".set xq_p, 0\n\t"

// t[0..2L-1] = a b, row by row: row 0 into fresh limbs, then rows 1..L-1
// each adding into the L limbs the earlier rows left and writing a fresh
// top limb.
template <unsigned L>
void MulRows(const Limb *a, const Limb *b, Limb *t) noexcept {
    static_assert(L % 2 == 0 && L >= 4);
    asm volatile(
        "movq (%[a]), %%rdx\n\t"
        "xorl %%r8d, %%r8d\n\t" XQ_ROW_START("0", "0")
        ".rept %c[L]\n\t" XQ_FRESH_STEP ".endr\n\t"
        "movl $0, %%r10d\n\t"
        "adcxq %%r10, %%r8\n\t"
        "movq %%r8, 8*%c[L](%[t])\n\t"
        "movl %[rows], %%ecx\n"
        "1:\n\t"
        "leaq 8(%[a]), %[a]\n\t"
        "leaq 8(%[t]), %[t]\n\t"
        "movq (%[a]), %%rdx\n\t"
        "xorl %%r8d, %%r8d\n\t" XQ_ROW_START("0", "0")
        ".rept %c[L]\n\t" XQ_ACC_STEP ".endr\n\t" XQ_ROW_TOP
        "movq %%rax, 8*%c[L](%[t])\n\t"
        "decl %%ecx\n\t"
        "jnz 1b\n\t"
        : [a] "+r"(a), [t] "+r"(t)
        : [y] "r"(b), [L] "i"(L), [rows] "i"(L - 1)
        : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "cc", "memory");
}

// t[0..2L-1] = a^2 for L up to 16, every row unrolled: the products
// a_i a_j (i < j), row i into limbs 2i+1 .. i+L, then the doubling of t
// (carry chain) and the squares a_i^2 (overflow chain) in one pass.
template <unsigned L>
void SqrRows(const Limb *a, Limb *t) noexcept {
    static_assert(L % 2 == 0 && L >= 4 && L <= 16);
    asm volatile(
        "movq (%[y]), %%rdx\n\t"
        "xorl %%r8d, %%r8d\n\t"
        "movq %%r8, (%[t])\n\t"
        "movq %%r8, 8*(2*%c[L]-1)(%[t])\n\t" XQ_ROW_START("1", "1")
        ".rept %c[L]-1\n\t" XQ_FRESH_STEP ".endr\n\t"
        "movl $0, %%r10d\n\t"
        "adcxq %%r10, %%r9\n\t"  // L - 1 products: the last high half is in %r9
        "movq %%r9, 8*%c[L](%[t])\n\t"
        ".set xq_i, 1\n\t"
        ".rept %c[L]-2\n\t"
        "movq 8*xq_i(%[y]), %%rdx\n\t"
        "xorl %%r8d, %%r8d\n\t"
        ".set xq_y, xq_i + 1\n\t"
        ".set xq_t, 2*xq_i + 1\n\t"
        ".set xq_p, 0\n\t"
        ".rept %c[L]-1-xq_i\n\t" XQ_ACC_STEP ".endr\n\t" XQ_ROW_TOP
        "movq %%rax, 8*(xq_i+%c[L])(%[t])\n\t"
        ".set xq_i, xq_i + 1\n\t"
        ".endr\n\t"
        "xorl %%r8d, %%r8d\n\t"
        ".set xq_i, 0\n\t"
        ".rept %c[L]\n\t"
        "movq 8*xq_i(%[y]), %%rdx\n\t"
        "mulxq %%rdx, %%rax, %%r9\n\t"
        "movq 16*xq_i(%[t]), %%r10\n\t"
        "movq 16*xq_i+8(%[t]), %%r11\n\t"
        "adcxq %%r10, %%r10\n\t"
        "adoxq %%rax, %%r10\n\t"
        "adcxq %%r11, %%r11\n\t"
        "adoxq %%r9, %%r11\n\t"
        "movq %%r10, 16*xq_i(%[t])\n\t"
        "movq %%r11, 16*xq_i+8(%[t])\n\t"
        ".set xq_i, xq_i + 1\n\t"
        ".endr\n\t"
        :
        : [y] "r"(a), [t] "r"(t), [L] "i"(L)
        : "rax", "rdx", "r8", "r9", "r10", "r11", "cc", "memory");
}

// Montgomery reduction of t[0..2L-1] in place: L rows t += m_i n 2^(64 i),
// m_i = t_i n0 mod 2^64.  Returns the carry above t[2L-1]; the result is
// t[L..2L-1] plus that carry times R.  Each row ends by adding its last
// high half and the carry bit left by the row before (%[c]) into t[i+L],
// on the two chains; their two carries out sum to the new carry bit
// (t + m n stays below 2 n R, so it is one bit).
template <unsigned L>
Limb ReduceRows(Limb *t, const Limb *n, Limb n0) noexcept {
    Limb carry;
    asm volatile(
        "xorl %k[c], %k[c]\n\t"
        "xorl %%r10d, %%r10d\n\t"
        "movq (%[t]), %%r11\n\t"
        "movl %[rows], %%ecx\n"
        "1:\n\t"
        "movq %%r11, %%rdx\n\t"
        "imulq %[n0], %%rdx\n\t"
        "xorl %%r8d, %%r8d\n\t" XQ_ROW_START("0", "0")
        ".rept %c[L]\n\t" XQ_ACC_STEP ".endr\n\t"
        // L products: the last high half is in %r8.
        "adoxq 8*%c[L](%[t]), %%r8\n\t"
        "adcxq %[c], %%r8\n\t"
        "movq %%r8, 8*%c[L](%[t])\n\t"
        "movl $0, %k[c]\n\t"
        "adcxq %[c], %[c]\n\t"
        "adoxq %%r10, %[c]\n\t"
        "leaq 8(%[t]), %[t]\n\t"
        "decl %%ecx\n\t"
        "jnz 1b\n\t"
        : [t] "+r"(t), [c] "=&r"(carry)
        : [y] "r"(n), [n0] "r"(n0), [L] "i"(L), [rows] "i"(L)
        : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "cc", "memory");
    return carry;
}

// x[0..L] -= q y[0..L-1], as x + ~(q y) + 1: the products' halves meet on
// the overflow chain and the complemented sum is added on the carry chain,
// which starts at 1 (SBB would disturb the overflow flag; NOT leaves both).
template <unsigned L>
void SubMulRow(Limb *x, const Limb *y, Limb q) noexcept {
    asm volatile(
        "xorl %%r8d, %%r8d\n\t"
        "xorl %%r10d, %%r10d\n\t"
        "stc\n\t"
        ".set xq_y, 0\n\t"
        ".set xq_p, 0\n\t"
        ".rept %c[L]\n\t"
        ".if (xq_p & 1) == 0\n\t"
        "mulxq 8*xq_y(%[y]), %%rax, %%r9\n\t"
        "adoxq %%r8, %%rax\n\t"
        ".else\n\t"
        "mulxq 8*xq_y(%[y]), %%rax, %%r8\n\t"
        "adoxq %%r9, %%rax\n\t"
        ".endif\n\t"
        "notq %%rax\n\t"
        "adcxq 8*xq_y(%[x]), %%rax\n\t"
        "movq %%rax, 8*xq_y(%[x])\n\t"
        ".set xq_y, xq_y + 1\n\t"
        ".set xq_p, xq_p + 1\n\t"
        ".endr\n\t"
        "adoxq %%r10, %%r8\n\t"
        "notq %%r8\n\t"
        "adcxq 8*%c[L](%[x]), %%r8\n\t"
        "movq %%r8, 8*%c[L](%[x])\n\t"
        :
        : [x] "r"(x), [y] "r"(y), "d"(q), [L] "i"(L)
        : "rax", "r8", "r9", "r10", "cc", "memory");
}

#undef XQ_FRESH_STEP
#undef XQ_ACC_STEP
#undef XQ_ROW_TOP
#undef XQ_ROW_START

// t = a^2 for 2048-bit a from its 1024-bit halves:
// a^2 = lo^2 + 2 lo hi 2^1024 + hi^2 2^2048, with lo hi formed in `cross`.
void SqrRows32(const Limb *a, Limb *t, Limb *cross) noexcept {
    SqrRows<16>(a, t);
    SqrRows<16>(a + 16, t + 32);
    MulRows<16>(a, a + 16, cross);
    asm volatile(
        "xorl %%eax, %%eax\n\t"
        ".set xq_i, 0\n\t"
        ".rept 32\n\t"
        "movq 8*xq_i(%[x]), %%rax\n\t"
        "adcxq %%rax, %%rax\n\t"
        "adoxq 8*(16+xq_i)(%[t]), %%rax\n\t"
        "movq %%rax, 8*(16+xq_i)(%[t])\n\t"
        ".set xq_i, xq_i + 1\n\t"
        ".endr\n\t"
        "movl $0, %%edx\n\t"
        ".rept 16\n\t"
        "movq 8*(16+xq_i)(%[t]), %%rax\n\t"
        "adcxq %%rdx, %%rax\n\t"
        "adoxq %%rdx, %%rax\n\t"
        "movq %%rax, 8*(16+xq_i)(%[t])\n\t"
        ".set xq_i, xq_i + 1\n\t"
        ".endr\n\t"
        :
        : [x] "r"(cross), [t] "r"(t)
        : "rax", "rdx", "cc", "memory");
}

}  // namespace

// out = r + carry R, less n when that is at least n, for r + carry R < 2n:
// the subtraction is always made and the difference dropped with CMOV
// exactly when it borrowed with no carry to absorb the borrow, which is
// when carry - borrow is negative.
template <unsigned L>
void Finish(const Limb *r, Limb carry, const Limb *n, Limb *out) noexcept {
    asm volatile(
        "movq (%[r]), %%rax\n\t"
        "subq (%[n]), %%rax\n\t"
        "movq %%rax, (%[out])\n\t"
        ".set xq_i, 1\n\t"
        ".rept %c[L]-1\n\t"
        "movq 8*xq_i(%[r]), %%rax\n\t"
        "sbbq 8*xq_i(%[n]), %%rax\n\t"
        "movq %%rax, 8*xq_i(%[out])\n\t"
        ".set xq_i, xq_i + 1\n\t"
        ".endr\n\t"
        "sbbq $0, %[c]\n\t"
        ".set xq_i, 0\n\t"
        ".rept %c[L]\n\t"
        "movq 8*xq_i(%[out]), %%rax\n\t"
        "cmovsq 8*xq_i(%[r]), %%rax\n\t"
        "movq %%rax, 8*xq_i(%[out])\n\t"
        ".set xq_i, xq_i + 1\n\t"
        ".endr\n\t"
        : [c] "+r"(carry)
        : [r] "r"(r), [n] "r"(n), [out] "r"(out), [L] "i"(L)
        : "rax", "cc", "memory");
}

template <unsigned L>
void Mul(const Limb *a, const Limb *b, const Limb *n, Limb n0, Limb *t, Limb *out) noexcept {
    MulRows<L>(a, b, t);
    const Limb carry = ReduceRows<L>(t, n, n0);
    Finish<L>(t + L, carry, n, out);
}

template <unsigned L>
void Sqr(const Limb *a, const Limb *n, Limb n0, Limb *t, Limb *scratch, Limb *out) noexcept {
    if constexpr (L == 32)
        SqrRows32(a, t, scratch);
    else
        SqrRows<L>(a, t);
    const Limb carry = ReduceRows<L>(t, n, n0);
    Finish<L>(t + L, carry, n, out);
}

template <unsigned L>
void SubMul(Limb *x, const Limb *y, Limb q) noexcept {
    SubMulRow<L>(x, y, q);
}

template <unsigned L>
void Redc(const Limb *a, const Limb *n, Limb n0, Limb *t, Limb *out) noexcept {
    for (unsigned i = 0; i < L; ++i) {
        t[i] = a[i];
        t[L + i] = 0;
    }
    const Limb carry = ReduceRows<L>(t, n, n0);
    Finish<L>(t + L, carry, n, out);
}

#define XQ_MULX_WIDTH(L)                                                                     \
    template void Mul<L>(const Limb *, const Limb *, const Limb *, Limb, Limb *, Limb *) noexcept; \
    template void Sqr<L>(const Limb *, const Limb *, Limb, Limb *, Limb *, Limb *) noexcept;      \
    template void Redc<L>(const Limb *, const Limb *, Limb, Limb *, Limb *) noexcept;     \
    template void Finish<L>(const Limb *, Limb, const Limb *, Limb *) noexcept;          \
    template void SubMul<L>(Limb *, const Limb *, Limb) noexcept;
XQ_MULX_WIDTH(4)
XQ_MULX_WIDTH(8)
XQ_MULX_WIDTH(16)
XQ_MULX_WIDTH(32)
#undef XQ_MULX_WIDTH

}  // namespace xq::bn::mulx

#endif  // XQ_BN_MULX
