// The random generator on arbitrary contexts: every field taken from the
// input, then Init, Update, GenBytes in every mode (and any other mode
// value), Final and damage in any order.  Model: the generator's definition
// with OpenSSL's SHA-1: bytes come first from the unused end of the stored
// block, then from SHA-1(V || clock || counter) with V and the counter
// stepped once per block; Update adds SHA-1 of its data into V and pays
// off the seed debt; parity and the FIPS 74 weak-key rule hold on every
// output.  The clock sample taken inside a call is not known here, so only
// the first new block of a call is compared byte for byte.
#include <xq32.h>

#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

#include "common/fuzz.h"
#include "random/random.h"

namespace {

using xqfuzz::Bytes;
using Context = xq::RandomContext;

Context Load(const Bytes &bytes) {
    Context c;
    std::memcpy(&c, bytes.data(), sizeof c);
    return c;
}

Bytes Sha1(const Bytes &data) {
    Bytes out(SHA_DIGEST_LENGTH);
    SHA1(data.data(), data.size(), out.data());
    return out;
}

// V + addend mod 2^160, big-endian.
void Add(std::uint8_t (&v)[20], const std::uint8_t *addend) {
    unsigned carry = 0;
    for (int i = 19; i >= 0; --i) {
        const unsigned sum = v[i] + addend[i] + carry;
        v[i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
}
void Add(std::uint8_t (&v)[20], std::uint32_t n) {
    std::uint8_t addend[20] = {};
    for (int i = 0; i < 4; ++i) addend[19 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    Add(v, addend);
}

bool OddParity(std::uint8_t b) { return (__builtin_popcount(b) & 1) != 0; }

std::uint8_t WithParity(std::uint8_t b, std::uint32_t mode) {
    const bool odd = mode == 1 || mode == 9;
    if (!odd && mode != 2 && mode != 10) return b;
    const auto upper = static_cast<std::uint8_t>(b & 0xFE);
    return OddParity(upper) == odd ? upper : static_cast<std::uint8_t>(upper | 1);
}

void CheckGenerate(Context *c, std::uint32_t length, std::uint32_t mode) {
    const Context before = *c;
    Bytes out(length, 0xC3);
    const std::uint32_t s = XQ_RandomGenBytes(c, out.data(), length, mode);
    // A generator that owes seed bytes, or whose remaining count lies
    // outside its 20-byte block, is refused untouched.
    if (before.seedOwed != 0 || before.remaining > 20) {
        XQ_FUZZ_EQ(s, XQ_ERR_NOT_SEEDED);
        XQ_FUZZ_EQ(out, Bytes(length, 0xC3));
        XQ_FUZZ_CHECK(std::memcmp(c, &before, sizeof before) == 0);
        return;
    }
    XQ_FUZZ_EQ(s, XQ_OK);
    for (std::uint8_t b : out) XQ_FUZZ_EQ(WithParity(b, mode), b);
    const bool weakRule = (mode & XQ_RANDOM_NO_WEAK_KEY) != 0 && length == 8;
    if (weakRule) XQ_FUZZ_CHECK(!xq::IsDesWeakKey(out.data()));

    // The first candidate: the unused end of the block, then whole new blocks.
    const std::uint32_t remaining = before.remaining;
    Bytes want(before.block + (20 - remaining), before.block + 20);
    std::uint32_t blocks = 0;
    if (length > remaining) {
        blocks = (length - remaining + 19) / 20;
        Bytes first(before.state, before.state + 20);
        for (int i = 0; i < 4; ++i) first.push_back(static_cast<std::uint8_t>(before.clock >> (8 * i)));
        for (int i = 0; i < 4; ++i) first.push_back(static_cast<std::uint8_t>(before.counter >> (8 * i)));
        const Bytes block = Sha1(first);
        want.insert(want.end(), block.begin(), block.end());
    }
    const std::size_t known = std::min<std::size_t>(want.size(), length);
    Bytes candidate(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(known));
    for (auto &b : candidate) b = WithParity(b, mode);
    if (weakRule && length == known && xq::IsDesWeakKey(candidate.data())) return;  // drawn again
    XQ_FUZZ_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(known)), candidate);

    Context expected = before;
    Add(expected.state, blocks);
    expected.counter = before.counter + blocks;
    expected.remaining = blocks == 0 ? remaining - length : 20 * blocks - (length - remaining);
    XQ_FUZZ_CHECK(std::memcmp(c->state, expected.state, 20) == 0);
    XQ_FUZZ_EQ(c->counter, expected.counter);
    XQ_FUZZ_EQ(c->remaining, expected.remaining);
    XQ_FUZZ_EQ(c->seedOwed, 0u);
    XQ_FUZZ_CHECK(std::memcmp(c->reserved, before.reserved, sizeof before.reserved) == 0);
    if (blocks == 0) XQ_FUZZ_CHECK(std::memcmp(c->block, before.block, 20) == 0);
    if (blocks == 1) {
        const Bytes tail(want.end() - 20, want.end());
        XQ_FUZZ_CHECK(std::memcmp(c->block, tail.data(), 20) == 0);
    }
}

void CheckUpdate(Context *c, const Bytes &data) {
    const Context before = *c;
    XQ_FUZZ_EQ(XQ_RandomUpdate(c, data.data(), static_cast<std::uint32_t>(data.size())), XQ_OK);
    Context expected = before;
    Add(expected.state, Sha1(data).data());
    expected.seedOwed = data.size() >= before.seedOwed
                            ? 0
                            : before.seedOwed - static_cast<std::uint32_t>(data.size());
    XQ_FUZZ_CHECK(std::memcmp(c->state, expected.state, 20) == 0);
    XQ_FUZZ_EQ(c->seedOwed, expected.seedOwed);
    XQ_FUZZ_EQ(c->counter, before.counter + 1);
    XQ_FUZZ_EQ(c->remaining, before.remaining);
    XQ_FUZZ_CHECK(std::memcmp(c->block, before.block, 20) == 0);
    XQ_FUZZ_CHECK(std::memcmp(c->reserved, before.reserved, sizeof before.reserved) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Bytes raw = xqfuzz::TakeExactly(in, sizeof(Context));
    auto *c = new Context(Load(raw));
    if (!xqfuzz::OneIn(in, 4)) c->seedOwed = 0;
    // Mostly a remaining count the generator accepts, so that runs go on.
    if (!xqfuzz::OneIn(in, 8)) c->remaining %= 21;
    const int ops = in.ConsumeIntegralInRange<int>(1, 16);
    for (int op = 0; op < ops; ++op) {
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: {
            const std::uint32_t seedLen = in.ConsumeIntegralInRange<std::uint32_t>(0, 64);
            const Context before = *c;
            XQ_FUZZ_EQ(XQ_RandomInit(c, seedLen, in.ConsumeIntegral<std::uint32_t>()), XQ_OK);
            XQ_FUZZ_EQ(c->seedOwed, seedLen);
            XQ_FUZZ_EQ(c->remaining, 0u);
            XQ_FUZZ_EQ(c->counter, 0u);
            XQ_FUZZ_CHECK(std::all_of(c->state, c->state + 20, [](auto b) { return b == 0; }));
            XQ_FUZZ_CHECK(std::memcmp(c->reserved, before.reserved, sizeof before.reserved) == 0);
            break;
        }
        case 1:
            CheckUpdate(c, xqfuzz::TakeBytes(in, 200));
            break;
        case 2:
            XQ_FUZZ_EQ(XQ_RandomFinal(c), XQ_OK);
            XQ_FUZZ_CHECK(std::all_of(reinterpret_cast<std::uint8_t *>(c),
                                      reinterpret_cast<std::uint8_t *>(c) + sizeof *c,
                                      [](std::uint8_t b) { return b == 0; }));
            break;
        case 3:
            xqfuzz::Damage(in, c, sizeof *c);
            break;
        default: {
            const std::uint32_t mode = xqfuzz::PickId(in, {0, 1, 2, 8, 9, 10});
            const std::uint32_t length = xqfuzz::OneIn(in, 8)
                                             ? in.ConsumeIntegralInRange<std::uint32_t>(0, 2000)
                                             : in.ConsumeIntegralInRange<std::uint32_t>(0, 48);
            CheckGenerate(c, length, mode);
            break;
        }
        }
    }
    delete c;
    return 0;
}
