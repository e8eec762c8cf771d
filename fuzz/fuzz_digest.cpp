// Digests: every identifier (and now and then any other), vector texts and
// pad methods, messages streamed in random pieces, contexts damaged between
// calls and reused after Final.  Models: OpenSSL for MD5, SHA-1 and
// RIPEMD-160; for every algorithm the one-shot form (XQ_DigestBlock,
// XQ_DigestBlockParams, or one Update on a fresh context), which a streamed
// run must match in status and bytes.
#include <xq32.h>

#include <cstring>

#include "common/fuzz.h"
#include "common/openssl_model.h"
#include "digest/digest.h"

namespace {

using xqfuzz::Bytes;

constexpr std::initializer_list<std::uint32_t> kDigests = {
    XQ_DIGEST_MD2,         XQ_DIGEST_MD5,      XQ_DIGEST_RIPEMD128,   XQ_DIGEST_RIPEMD160,
    XQ_DIGEST_SHA1,        XQ_DIGEST_DES_MDC,  XQ_DIGEST_MDC2,        XQ_DIGEST_MDC2_BLOCKS,
    XQ_DIGEST_MDC2_FF,     XQ_DIGEST_MDC4_BLOCKS, XQ_DIGEST_MDC4_FF,  XQ_DIGEST_TWOBACK,
    XQ_DIGEST_TWOBACK2,    XQ_DIGEST_CHECKVALUE};

const char *OpenSslName(std::uint32_t id) {
    switch (id) {
    case XQ_DIGEST_MD5: return "MD5";
    case XQ_DIGEST_SHA1: return "SHA1";
    case XQ_DIGEST_RIPEMD160: return "RIPEMD160";
    default: return nullptr;
    }
}

// The statuses a digest call may return at all.
bool DigestStatus(std::uint32_t s) {
    return s == XQ_OK || s == XQ_ERR_DIGEST_ALG || s == XQ_ERR_UNSUPPORTED ||
           s == XQ_ERR_DIGEST_VECTOR || s == XQ_ERR_DATA_LEN || s == XQ_ERR_DIGEST_INPUT;
}

struct Outcome {
    std::uint32_t status = XQ_OK;
    Bytes digest;
    bool operator==(const Outcome &o) const { return status == o.status && digest == o.digest; }
};

// Out buffer of exactly the algorithm's length (20 for an unknown one).
Bytes OutBuffer(std::uint32_t id) {
    const xq::DigestRow *row = xq::FindDigestRow(id);
    return Bytes(row != nullptr ? row->out : XQ_DIGEST_MAX_OUT);
}

Outcome Finish(std::uint32_t status, Bytes out, std::uint32_t outLen) {
    Outcome o{status, {}};
    if (status == XQ_OK) {
        XQ_FUZZ_EQ(outLen, static_cast<std::uint32_t>(out.size()));
        o.digest = std::move(out);
    }
    return o;
}

struct Message {
    std::uint32_t id;
    bool setVector, setPad;
    Bytes vector1, vector2;
    std::uint32_t method;
    Bytes data;
};

// Init, then the setters and the whole message in one Update, on a fresh
// context: the reference for a streamed run.
Outcome OneUpdate(const Message &m) {
    XQ_DigestContext ctx;
    std::uint32_t s = XQ_DigestInit(&ctx, m.id);
    const auto vlen = static_cast<std::uint32_t>(m.vector1.size());
    if (s == XQ_OK && m.setVector) s = XQ_DigestSetVector(&ctx, m.vector1.data(), m.vector2.data(), vlen);
    if (s == XQ_OK && m.setPad) s = XQ_DigestSetPadMethod(&ctx, m.method);
    if (s == XQ_OK)
        s = XQ_DigestUpdate(&ctx, m.data.data(), static_cast<std::uint32_t>(m.data.size()));
    Bytes out = OutBuffer(m.id);
    std::uint32_t outLen = 0;
    if (s == XQ_OK) s = XQ_DigestFinal(&ctx, out.data(), &outLen);
    return Finish(s, std::move(out), outLen);
}

Outcome OneShot(const Message &m) {
    Bytes out = OutBuffer(m.id);
    std::uint32_t outLen = 0;
    const auto len = static_cast<std::uint32_t>(m.data.size());
    std::uint32_t s;
    if (!m.setVector && !m.setPad)
        s = XQ_DigestBlock(out.data(), &outLen, m.data.data(), len, m.id);
    else if (m.setVector && m.setPad)
        s = XQ_DigestBlockParams(out.data(), &outLen, m.data.data(), len, m.vector1.data(),
                                 m.vector2.data(), static_cast<std::uint32_t>(m.vector1.size()),
                                 m.method, m.id);
    else
        return OneUpdate(m);
    return Finish(s, std::move(out), outLen);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    xqfuzz::LoadProviders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // One context serves every message of the input: Init again after Final.
    auto *ctx = new XQ_DigestContext;
    std::memset(ctx, 0xA5, sizeof *ctx);
    for (int round = 0; round < 8 && in.remaining_bytes() != 0; ++round) {
        Message m;
        m.id = xqfuzz::PickId(in, kDigests);
        m.setVector = xqfuzz::OneIn(in, 3);
        m.setPad = xqfuzz::OneIn(in, 3);
        const std::size_t vlen = in.ConsumeIntegralInRange<std::size_t>(0, 24);
        m.vector1 = xqfuzz::TakeExactly(in, vlen);
        m.vector2 = xqfuzz::TakeExactly(in, vlen);
        m.method = in.ConsumeIntegralInRange<std::uint32_t>(0, 4);
        m.data = xqfuzz::TakeBytes(in, 600);

        // Streamed: the setters, then the message in pieces, with damage now
        // and then between the calls.
        bool damaged = false;
        std::uint32_t s = XQ_DigestInit(ctx, m.id);
        const auto vl = static_cast<std::uint32_t>(vlen);
        if (s == XQ_OK && m.setVector) s = XQ_DigestSetVector(ctx, m.vector1.data(), m.vector2.data(), vl);
        if (s == XQ_OK && m.setPad) s = XQ_DigestSetPadMethod(ctx, m.method);
        std::size_t at = 0;
        for (std::size_t piece : xqfuzz::Splits(in, m.data.size())) {
            if (xqfuzz::OneIn(in, 32))
                damaged |= xqfuzz::Damage(in, ctx, sizeof *ctx);
            // An exact copy of the piece, so that reading past it is seen.
            const Bytes chunk(m.data.begin() + static_cast<std::ptrdiff_t>(at),
                              m.data.begin() + static_cast<std::ptrdiff_t>(at + piece));
            at += piece;
            if (s != XQ_OK && !damaged) break;
            const std::uint32_t u =
                XQ_DigestUpdate(ctx, chunk.data(), static_cast<std::uint32_t>(chunk.size()));
            XQ_FUZZ_CHECK(DigestStatus(u));
            if (s == XQ_OK) s = u;
        }
        Bytes out = OutBuffer(damaged ? 0 : m.id);
        std::uint32_t outLen = 0xFFFFFFFFu;
        if (s == XQ_OK || damaged) {
            const std::uint32_t f = XQ_DigestFinal(ctx, out.data(), &outLen);
            XQ_FUZZ_CHECK(DigestStatus(f));
            if (s == XQ_OK) s = f;
        }
        if (damaged) {
            // No model for a damaged context: a status, and never more than
            // the longest digest.
            XQ_FUZZ_CHECK(s != XQ_OK || outLen <= XQ_DIGEST_MAX_OUT);
            continue;
        }
        const Outcome streamed = Finish(s, std::move(out), outLen);
        XQ_FUZZ_EQ(streamed.status, OneShot(m).status);
        XQ_FUZZ_EQ(streamed.digest, OneShot(m).digest);
        if (!m.setVector && !m.setPad) {
            if (const char *name = OpenSslName(m.id))
                XQ_FUZZ_EQ(streamed.digest, xqfuzz::OsslDigest(name, m.data));
            if (xq::FindDigestRow(m.id) == nullptr) XQ_FUZZ_EQ(s, XQ_ERR_DIGEST_ALG);
        }
    }
    delete ctx;
    return 0;
}
