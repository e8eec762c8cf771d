// The digest interface: the algorithm table and the functions that drive a
// caller's 128-byte context through it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "digest/des_digest.h"
#include "digest/digest.h"
#include "frame/frame.h"
#include "frame/table.h"

namespace xq {
namespace {

// Searched from the first row.  MD2 records a block of 64 bytes although it
// works on 16-byte blocks: the row's value is what a context reports.  The
// hashes have neither set-vector nor set-pad-method.
constexpr DigestRow kDigestTable[] = {
    {.id = XQ_DIGEST_MD2, .block = 64, .out = 16,
     .init = DigestInitOp<Md2State, Md2Init>,
     .update = DigestUpdateOp<Md2State, Md2Update>,
     .final = DigestFinalOp<Md2State, Md2Final>},
    {.id = XQ_DIGEST_MD5, .block = 64, .out = 16,
     .init = DigestInitOp<Md5State, Md5Init>,
     .update = DigestUpdateOp<Md5State, Md5Update>,
     .final = DigestFinalOp<Md5State, Md5Final>},
    {.id = XQ_DIGEST_RIPEMD128, .block = 64, .out = 16,
     .init = DigestInitOp<Ripemd128State, Ripemd128Init>,
     .update = DigestUpdateOp<Ripemd128State, Ripemd128Update>,
     .final = DigestFinalOp<Ripemd128State, Ripemd128Final>},
    {.id = XQ_DIGEST_RIPEMD160, .block = 64, .out = 20,
     .init = DigestInitOp<Ripemd160State, Ripemd160Init>,
     .update = DigestUpdateOp<Ripemd160State, Ripemd160Update>,
     .final = DigestFinalOp<Ripemd160State, Ripemd160Final>},
    {.id = XQ_DIGEST_SHA1, .block = 64, .out = 20,
     .init = DigestInitOp<Sha1State, Sha1Init>,
     .update = DigestUpdateOp<Sha1State, Sha1Update>,
     .final = DigestFinalOp<Sha1State, Sha1Final>},
    // Digests built on DES: 320 and 321 share everything but init, so do
    // 322 to 325, and 330 and 331.
    {.id = XQ_DIGEST_DES_MDC, .block = 8, .out = 8, .init = MdcInit, .update = MdcUpdate,
     .final = MdcFinal, .setVector = MdcSetVector, .setPadMethod = MdcSetPadMethod},
    {.id = XQ_DIGEST_MDC2, .block = 8, .out = 16, .init = Mdc2Init, .update = MdcUpdate,
     .final = MdcFinal, .setVector = MdcSetVector, .setPadMethod = MdcSetPadMethod},
    {.id = XQ_DIGEST_MDC2_BLOCKS, .block = 8, .out = 16, .init = Mdc2BlocksInit,
     .update = MdcFamilyUpdate, .final = MdcFamilyFinal, .setVector = MdcFamilySetVector},
    {.id = XQ_DIGEST_MDC2_FF, .block = 8, .out = 16, .init = Mdc2FfInit,
     .update = MdcFamilyUpdate, .final = MdcFamilyFinal, .setVector = MdcFamilySetVector},
    {.id = XQ_DIGEST_MDC4_BLOCKS, .block = 8, .out = 16, .init = Mdc4BlocksInit,
     .update = MdcFamilyUpdate, .final = MdcFamilyFinal, .setVector = MdcFamilySetVector},
    {.id = XQ_DIGEST_MDC4_FF, .block = 8, .out = 16, .init = Mdc4FfInit,
     .update = MdcFamilyUpdate, .final = MdcFamilyFinal, .setVector = MdcFamilySetVector},
    {.id = XQ_DIGEST_TWOBACK, .block = 8, .out = 16, .init = TwoBackInit,
     .update = TwoBackUpdate, .final = TwoBackFinal, .setVector = TwoBackSetVector},
    {.id = XQ_DIGEST_TWOBACK2, .block = 8, .out = 16, .init = TwoBack2Init,
     .update = TwoBackUpdate, .final = TwoBackFinal, .setVector = TwoBackSetVector},
    {.id = XQ_DIGEST_CHECKVALUE, .block = 8, .out = 12, .init = CheckValueInit,
     .update = CheckValueUpdate, .final = CheckValueFinal,
     .setVector = CheckValueSetVector},
};
static_assert(std::size(kDigestTable) == 14);
static_assert(IdsAreUnique(kDigestTable));

}  // namespace

const DigestRow *FindDigestRow(std::uint32_t id) noexcept { return FindRow(kDigestTable, id); }

namespace {

// The row a context's identifier and stored operations (or row index) name.
const DigestRow *StoredRow(const DigestContext *c) noexcept {
#if UINTPTR_MAX == 0xFFFFFFFFu
    const DigestRow *row = FindDigestRow(c->id);
    if (row == nullptr || c->init != row->init || c->update != row->update ||
        c->final != row->final || c->setVector != row->setVector ||
        c->setPadMethod != row->setPadMethod)
        return nullptr;
    return row;
#else
    if (c->row >= std::size(kDigestTable) || kDigestTable[c->row].id != c->id) return nullptr;
    return &kDigestTable[c->row];
#endif
}

template <class State>
const State &StateOf(const DigestContext *c) noexcept {
    return *reinterpret_cast<const State *>(c->state);
}

// The fields the row's operations index with, or that choose how much they
// write, hold values the operations can produce: the buffered count of a
// hash below its block, the count of a DES-based row below 8 (16 nibbles for
// 340), and the variant its init stored.
bool StateInRange(const DigestRow &row, const DigestContext *c) noexcept {
    switch (row.id) {
    case XQ_DIGEST_MD2: return StateOf<Md2State>(c).buffered < 16;
    case XQ_DIGEST_MD5: return StateOf<Md5State>(c).buffered < 64;
    case XQ_DIGEST_RIPEMD128: return StateOf<Ripemd128State>(c).buffered < 64;
    case XQ_DIGEST_RIPEMD160: return StateOf<Ripemd160State>(c).buffered < 64;
    case XQ_DIGEST_SHA1: return StateOf<Sha1State>(c).buffered < 64;
    case XQ_DIGEST_DES_MDC:
    case XQ_DIGEST_MDC2: {
        const auto &s = StateOf<MdcState>(c);
        return s.count < 8 && s.variant == (row.id == XQ_DIGEST_DES_MDC ? 1u : 2u);
    }
    case XQ_DIGEST_MDC2_BLOCKS:
    case XQ_DIGEST_MDC2_FF:
    case XQ_DIGEST_MDC4_BLOCKS:
    case XQ_DIGEST_MDC4_FF: {
        const auto &s = StateOf<MdcFamilyState>(c);
        return s.count < 8 && s.shortLength < 8 && s.variant == row.id - XQ_DIGEST_MDC2_BLOCKS + 1;
    }
    case XQ_DIGEST_TWOBACK:
    case XQ_DIGEST_TWOBACK2: {
        const auto &s = StateOf<TwoBackState>(c);
        return s.count < 8 && s.variant == row.id - XQ_DIGEST_TWOBACK + 1;
    }
    case XQ_DIGEST_CHECKVALUE: return StateOf<CheckValueState>(c).nibbles < 16;
    default: return false;
    }
}

}  // namespace

const DigestRow *DigestRowOf(const DigestContext *c) noexcept {
    const DigestRow *row = StoredRow(c);
    if (row == nullptr || !StateInRange(*row, c)) return nullptr;
    return row;
}

std::uint32_t DigestInit(DigestContext *c, std::uint32_t algorithm) noexcept {
    Wipe(c, sizeof *c);
    return DigestInitZeroed(c, algorithm);
}

std::uint32_t DigestInitZeroed(DigestContext *c, std::uint32_t algorithm) noexcept {
    c->id = algorithm;
    const DigestRow *row = FindDigestRow(algorithm);
    if (row == nullptr) return XQ_ERR_DIGEST_ALG;
    c->block = row->block;
    c->out = row->out;
#if UINTPTR_MAX == 0xFFFFFFFFu
    c->init = row->init;
    c->update = row->update;
    c->final = row->final;
    c->setVector = row->setVector;
    c->setPadMethod = row->setPadMethod;
#else
    c->row = static_cast<std::uint32_t>(RowIndex(kDigestTable, row));
#endif
    return row->init(c->state);
}

std::uint32_t DigestUpdate(DigestContext *c, const std::uint8_t *data,
                           std::uint32_t length) noexcept {
    const DigestRow *row = DigestRowOf(c);
    if (row == nullptr) return XQ_ERR_DIGEST_ALG;
    return row->update(c->state, data, length);
}

std::uint32_t DigestFinal(DigestContext *c, std::uint8_t *out, std::uint32_t *outLen) noexcept {
    const DigestRow *row = DigestRowOf(c);
    if (row == nullptr) return XQ_ERR_DIGEST_ALG;
    return row->final(c->state, out, outLen);
}

std::uint32_t DigestSetVector(DigestContext *c, const std::uint8_t *vector1,
                              const std::uint8_t *vector2, std::uint32_t vectorLen) noexcept {
    const DigestRow *row = DigestRowOf(c);
    if (row == nullptr) return XQ_ERR_DIGEST_ALG;
    if (row->setVector == nullptr) return XQ_ERR_UNSUPPORTED;
    if (vectorLen == 0) return XQ_OK;
    return row->setVector(c->state, vector1, vector2, vectorLen);
}

std::uint32_t DigestSetPadMethod(DigestContext *c, std::uint32_t method) noexcept {
    const DigestRow *row = DigestRowOf(c);
    if (row == nullptr) return XQ_ERR_DIGEST_ALG;
    if (row->setPadMethod == nullptr) return XQ_ERR_UNSUPPORTED;
    if (method == 0) return XQ_OK;
    return row->setPadMethod(c->state, method);
}

std::uint32_t DigestBlock(std::uint8_t *out, std::uint32_t *outLen, const std::uint8_t *data,
                          std::uint32_t length, std::uint32_t algorithm) noexcept {
    Wiped<DigestContext> context(kClearedByFirstUse);  // DigestInit clears all of it first
    std::uint32_t status = DigestInit(context.get(), algorithm);
    if (status == XQ_OK) status = DigestUpdate(context.get(), data, length);
    if (status == XQ_OK) status = DigestFinal(context.get(), out, outLen);
    return status;
}

std::uint32_t DigestBlockParams(std::uint8_t *out, std::uint32_t *outLen,
                                const std::uint8_t *data, std::uint32_t length,
                                const std::uint8_t *vector1, const std::uint8_t *vector2,
                                std::uint32_t vectorLen, std::uint32_t method,
                                std::uint32_t algorithm) noexcept {
    Wiped<DigestContext> context(kClearedByFirstUse);  // DigestInit clears all of it first
    std::uint32_t status = DigestInit(context.get(), algorithm);
    if (status == XQ_OK) status = DigestSetVector(context.get(), vector1, vector2, vectorLen);
    if (status == XQ_OK) status = DigestSetPadMethod(context.get(), method);
    if (status == XQ_OK) status = DigestUpdate(context.get(), data, length);
    if (status == XQ_OK) status = DigestFinal(context.get(), out, outLen);
    return status;
}

}  // namespace xq
