// Digest subsystem: the digest interface over its algorithm table (the
// typed functions behind XQ_Digest*, which internal callers such as HMAC and
// signing use), the five hashes on bare states (MD2, MD5, RIPEMD-128,
// RIPEMD-160, SHA-1), and the direct SHA-1 and MD5 operations that other
// subsystems call without a digest context.  The hash operations declared
// here all return XQ_OK; only the DES-based rows (des_digest.h) have
// statuses of their own.
#ifndef XQ32_SRC_DIGEST_DIGEST_H
#define XQ32_SRC_DIGEST_DIGEST_H

#include <xq32.h>

#include <cstddef>
#include <cstdint>

namespace xq {

// Every algorithm keeps its state in this many bytes of the digest context.
constexpr std::size_t kDigestStateSize = 96;

// The five operations an algorithm row supplies; each returns a status.
using DigestInitFn = std::uint32_t (*)(void *state);
using DigestUpdateFn = std::uint32_t (*)(void *state, const std::uint8_t *data,
                                         std::uint32_t length);
using DigestFinalFn = std::uint32_t (*)(void *state, std::uint8_t *out, std::uint32_t *outLen);
using DigestSetVectorFn = std::uint32_t (*)(void *state, const std::uint8_t *vector1,
                                            const std::uint8_t *vector2, std::uint32_t length);
using DigestSetPadFn = std::uint32_t (*)(void *state, std::uint32_t method);

struct DigestRow {
    std::uint32_t id;
    std::uint32_t block;
    std::uint32_t out;
    DigestInitFn init;
    DigestUpdateFn update;
    DigestFinalFn final;
    DigestSetVectorFn setVector = nullptr;  // none: XQ_ERR_UNSUPPORTED
    DigestSetPadFn setPadMethod = nullptr;  // none: XQ_ERR_UNSUPPORTED
};

// CT: SHA-1, MD5 and the RIPEMDs take no branch and index no table on the
// data (only its length decides their work); MD2 indexes its S-box with
// data bytes, so its timing on a shared processor can reveal them.

// SHA-1 (FIPS 180-1) on a bare 96-byte state.
struct Sha1State {
    std::uint32_t h[5];
    std::uint32_t countLow;   // message length in bits, low word
    std::uint32_t countHigh;  // high word
    std::uint8_t buffer[64];
    std::uint32_t buffered;   // 0..63
};
static_assert(sizeof(Sha1State) == kDigestStateSize);

std::uint32_t Sha1Init(Sha1State *state);
std::uint32_t Sha1Update(Sha1State *state, const std::uint8_t *data, std::uint32_t length);
// Writes 20 bytes and sets *outLen to 20.
std::uint32_t Sha1Final(Sha1State *state, std::uint8_t *out, std::uint32_t *outLen);

// The SHA-1 compression kernels.  The portable one runs everywhere; the
// SHA-NI one uses the processor's SHA-1 instructions (x86 with SHA, SSSE3
// and SSE4.1, platform/cpu.h).  Sha1Update and Sha1Final run the fastest
// kernel this processor has; the ...With forms take the kernel as a
// parameter, so that tests run each one over the same messages.  Both give
// the same results and leave the same bytes in the state.
enum class Sha1Kernel : std::uint32_t { kPortable, kShaNi };

// True when this build has the kernel and this processor can run it.
bool Sha1KernelAvailable(Sha1Kernel kernel) noexcept;

// The kernel must be available.
std::uint32_t Sha1UpdateWith(Sha1Kernel kernel, Sha1State *state, const std::uint8_t *data,
                             std::uint32_t length);
std::uint32_t Sha1FinalWith(Sha1Kernel kernel, Sha1State *state, std::uint8_t *out,
                            std::uint32_t *outLen);

#if defined(__x86_64__) || defined(__i386__)
#define XQ_SHA1_SHANI 1
// Folds n consecutive 64-byte blocks into h[0..4] with SHA1RNDS4,
// SHA1NEXTE, SHA1MSG1 and SHA1MSG2; only for a processor with kSha.
// CT: no branch or memory index depends on the data.
void Sha1CompressShaNi(std::uint32_t *h, const std::uint8_t *blocks, std::size_t n) noexcept;
#endif

// MD5 (RFC 1321) on a bare state.
struct Md5State {
    std::uint32_t h[4];
    std::uint32_t countLow;
    std::uint32_t countHigh;
    std::uint8_t buffer[64];
    std::uint32_t buffered;
};
static_assert(sizeof(Md5State) <= kDigestStateSize);

std::uint32_t Md5Init(Md5State *state);
std::uint32_t Md5Update(Md5State *state, const std::uint8_t *data, std::uint32_t length);
// Writes 16 bytes and sets *outLen to 16.
std::uint32_t Md5Final(Md5State *state, std::uint8_t *out, std::uint32_t *outLen);

// RIPEMD-160 (ISO/IEC 10118-3) on a bare state.  Unlike SHA-1, the bit count
// comes before the chaining value.
struct Ripemd160State {
    std::uint32_t countLow;
    std::uint32_t countHigh;
    std::uint32_t h[5];
    std::uint8_t buffer[64];
    std::uint32_t buffered;
};
static_assert(sizeof(Ripemd160State) == kDigestStateSize);

std::uint32_t Ripemd160Init(Ripemd160State *state);
std::uint32_t Ripemd160Update(Ripemd160State *state, const std::uint8_t *data,
                              std::uint32_t length);
// Writes 20 bytes and sets *outLen to 20.
std::uint32_t Ripemd160Final(Ripemd160State *state, std::uint8_t *out, std::uint32_t *outLen);

// RIPEMD-128 (ISO/IEC 10118-3) on a bare state, count first as in RIPEMD-160.
struct Ripemd128State {
    std::uint32_t countLow;
    std::uint32_t countHigh;
    std::uint32_t h[4];
    std::uint8_t buffer[64];
    std::uint32_t buffered;
};
static_assert(sizeof(Ripemd128State) <= kDigestStateSize);

std::uint32_t Ripemd128Init(Ripemd128State *state);
std::uint32_t Ripemd128Update(Ripemd128State *state, const std::uint8_t *data,
                              std::uint32_t length);
// Writes 16 bytes and sets *outLen to 16.
std::uint32_t Ripemd128Final(Ripemd128State *state, std::uint8_t *out, std::uint32_t *outLen);

// MD2 (RFC 1319) on a bare state.
struct Md2State {
    std::uint8_t x[16];         // digest state X
    std::uint8_t checksum[16];  // checksum K
    std::uint32_t buffered;     // 0..15
    std::uint8_t buffer[16];
};
static_assert(sizeof(Md2State) <= kDigestStateSize);

std::uint32_t Md2Init(Md2State *state);
std::uint32_t Md2Update(Md2State *state, const std::uint8_t *data, std::uint32_t length);
// Writes 16 bytes and sets *outLen to 16.
std::uint32_t Md2Final(Md2State *state, std::uint8_t *out, std::uint32_t *outLen);

// The row of the digest table for an algorithm identifier, or null when the
// identifier is not in the table.  The table is searched from its first row.
const DigestRow *FindDigestRow(std::uint32_t id) noexcept;

// The caller's 128-byte digest context.  The first three words are fixed;
// the operations follow, then the algorithm state at offset 32 on every
// build.  Where a function pointer is 4 bytes the five operations are stored
// themselves; wider pointers do not fit in the 20 bytes, so the context keeps
// the row's index instead and reads the operations from the constant table.
// Either way the context is 4-aligned, so other contexts embed it without
// holes.
struct DigestContext {
    std::uint32_t id;
    std::uint32_t block;
    std::uint32_t out;
#if UINTPTR_MAX == 0xFFFFFFFFu
    DigestInitFn init;
    DigestUpdateFn update;
    DigestFinalFn final;
    DigestSetVectorFn setVector;
    DigestSetPadFn setPadMethod;
#else
    std::uint32_t row;
    std::uint8_t unused[16];
#endif
    std::uint8_t state[kDigestStateSize];
};
static_assert(sizeof(DigestContext) == XQ_DIGEST_CONTEXT_SIZE);
static_assert(alignof(DigestContext) == 4);
static_assert(offsetof(DigestContext, out) == 8);
static_assert(offsetof(DigestContext, state) == 32);

inline DigestContext *AsDigest(void *context) noexcept {
    return static_cast<DigestContext *>(context);
}

// The row a context was initialised with, when its identifier and stored
// operations (or row index) match a row of the table and the state's fields
// that the operations index with are in range (a hash's buffered count
// below its block, a DES-based row's count below 8 or nibbles below 16, the
// variant its init stored); null for a context whose Init failed or that
// was damaged since.  Every call through a context's operations asks this
// first.
const DigestRow *DigestRowOf(const DigestContext *context) noexcept;

// The digest interface.  Init clears the context, stores the identifier and
// binds the row (121 when there is none); the other calls return 121 for a
// context DigestRowOf refuses.  SetVector and SetPadMethod return 191 when
// the algorithm has no such operation and do nothing for a length or method
// of 0.  The one-shot forms run on a context of their own that they wipe.
std::uint32_t DigestInit(DigestContext *context, std::uint32_t algorithm) noexcept;
// DigestInit on a context that holds nothing but zeros (one inside a MAC
// context its Init has just cleared): the same result, without clearing it
// a second time.
std::uint32_t DigestInitZeroed(DigestContext *context, std::uint32_t algorithm) noexcept;
std::uint32_t DigestUpdate(DigestContext *context, const std::uint8_t *data,
                           std::uint32_t length) noexcept;
std::uint32_t DigestFinal(DigestContext *context, std::uint8_t *out,
                          std::uint32_t *outLen) noexcept;
std::uint32_t DigestSetVector(DigestContext *context, const std::uint8_t *vector1,
                              const std::uint8_t *vector2, std::uint32_t vectorLen) noexcept;
std::uint32_t DigestSetPadMethod(DigestContext *context, std::uint32_t method) noexcept;
std::uint32_t DigestBlock(std::uint8_t *out, std::uint32_t *outLen, const std::uint8_t *data,
                          std::uint32_t length, std::uint32_t algorithm) noexcept;
std::uint32_t DigestBlockParams(std::uint8_t *out, std::uint32_t *outLen,
                                const std::uint8_t *data, std::uint32_t length,
                                const std::uint8_t *vector1, const std::uint8_t *vector2,
                                std::uint32_t vectorLen, std::uint32_t method,
                                std::uint32_t algorithm) noexcept;

// Adapters that give an operation on a typed state the row's signature, for
// table rows written as {.init = DigestInitOp<Sha1State, Sha1Init>, ...}.
template <class State, std::uint32_t (*Fn)(State *)>
std::uint32_t DigestInitOp(void *state) {
    return Fn(static_cast<State *>(state));
}
template <class State, std::uint32_t (*Fn)(State *, const std::uint8_t *, std::uint32_t)>
std::uint32_t DigestUpdateOp(void *state, const std::uint8_t *data, std::uint32_t length) {
    return Fn(static_cast<State *>(state), data, length);
}
template <class State, std::uint32_t (*Fn)(State *, std::uint8_t *, std::uint32_t *)>
std::uint32_t DigestFinalOp(void *state, std::uint8_t *out, std::uint32_t *outLen) {
    return Fn(static_cast<State *>(state), out, outLen);
}

}  // namespace xq

#endif  // XQ32_SRC_DIGEST_DIGEST_H
