// The random generator: a 160-bit state V seeded by adding SHA-1 digests of
// seed material, output blocks SHA-1(V || clock || counter) with V
// incremented after each block (after the style of the FIPS 186 / ANSI X9.17
// generators; the clock sample and step counter make consecutive blocks
// distinct even before any seed arrives).
#include "random/random.h"

#include "digest/digest.h"
#include "frame/frame.h"
#include "platform/platform.h"

namespace xq {

namespace {

constexpr bool HasOddParity(std::uint8_t b) {
    unsigned ones = 0;
    for (; b != 0; b = static_cast<std::uint8_t>(b >> 1)) ones += b & 1u;
    return (ones & 1u) != 0;
}

// The table must hold the forms that odd-parity output can take.
constexpr bool TableHasOddParity() {
    for (const auto &row : kDesWeakKeys)
        for (std::uint8_t b : row)
            if (!HasOddParity(b)) return false;
    return true;
}
static_assert(TableHasOddParity());

// Sets the lowest bit of b so that b has an odd (odd = true) or even number
// of one bits; the upper seven bits are kept.
constexpr std::uint8_t WithParity(std::uint8_t b, bool odd) {
    const std::uint8_t upper = static_cast<std::uint8_t>(b & 0xFE);
    return HasOddParity(upper) == odd ? upper : static_cast<std::uint8_t>(upper | 1u);
}
static_assert(WithParity(0x00, true) == 0x01 && WithParity(0x01, false) == 0x00);
static_assert(WithParity(0xFF, true) == 0xFE && WithParity(0xFE, false) == 0xFF);

enum class Parity { kKeep, kOdd, kEven };

constexpr Parity ModeParity(std::uint32_t mode) {
    switch (mode) {
    case XQ_RANDOM_ODD_PARITY:
    case XQ_RANDOM_ODD_PARITY | XQ_RANDOM_NO_WEAK_KEY:
        return Parity::kOdd;
    case XQ_RANDOM_EVEN_PARITY:
    case XQ_RANDOM_EVEN_PARITY | XQ_RANDOM_NO_WEAK_KEY:
        return Parity::kEven;
    default:
        return Parity::kKeep;
    }
}

void ApplyParity(std::uint8_t *bytes, std::uint32_t length, Parity parity) {
    if (parity == Parity::kKeep) return;
    for (std::uint32_t i = 0; i < length; ++i) bytes[i] = WithParity(bytes[i], parity == Parity::kOdd);
}

// V = V + addend mod 2^160, big-endian, the carry out of byte 0 dropped.
void AddToState(std::uint8_t (&state)[kRandomBlockSize],
                const std::uint8_t (&addend)[kRandomBlockSize]) {
    unsigned carry = 0;
    for (std::size_t i = kRandomBlockSize; i-- > 0;) {
        const unsigned sum = state[i] + addend[i] + carry;
        state[i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
}

// block = SHA-1(V || clock || counter), the two words little-endian; then
// V = V + 1 and one step is counted.
void NextBlock(RandomContext *context) {
    std::uint8_t tail[8];
    StoreLE32(tail, context->clock);
    StoreLE32(tail + 4, context->counter);
    Wiped<Sha1State> sha;
    std::uint32_t length = 0;
    Sha1Init(sha.get());
    Sha1Update(sha.get(), context->state, kRandomBlockSize);
    Sha1Update(sha.get(), tail, sizeof tail);
    Sha1Final(sha.get(), context->block, &length);

    // CT: V is secret; the carry runs through all of it instead of stopping
    // at the first byte that does not wrap.
    std::uint32_t carry = 1;
    for (std::size_t i = kRandomBlockSize; i-- > 0;) {
        const std::uint32_t sum = context->state[i] + carry;
        context->state[i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    RandomStep(context);
}

// Hands out `length` bytes in order from the current and following blocks;
// a block is never used twice.  The caller has checked the seed.
void Generate(RandomContext *context, std::uint8_t *out, std::uint32_t length) {
    std::uint32_t remaining = context->remaining;
    while (length > remaining) {
        std::memcpy(out, context->block + (kRandomBlockSize - remaining), remaining);
        out += remaining;
        length -= remaining;
        NextBlock(context);
        remaining = kRandomBlockSize;
    }
    if (length != 0) std::memcpy(out, context->block + (kRandomBlockSize - remaining), length);
    context->remaining = remaining - length;
}

}  // namespace

bool RandomContextInRange(const RandomContext *context) noexcept {
    return context->remaining <= kRandomBlockSize;
}

void RandomStep(RandomContext *context) noexcept {
    context->clock = platform::ElapsedMilliseconds();
    ++context->counter;
}

bool IsDesWeakKey(const std::uint8_t key[8]) noexcept {
    for (const auto &entry : kDesWeakKeys)
        if (std::memcmp(key, entry, 8) == 0) return true;
    return false;
}

std::uint32_t RandomByte(void *random) noexcept {
    std::uint8_t byte = 0;
    (void)RandomGenBytes(AsRandom(random), &byte, 1, XQ_RANDOM_PLAIN);
    return byte;
}

std::uint32_t BnRandom(void *random, std::uint32_t bits, std::uint32_t topTwo,
                       std::uint32_t parity, BigNum *result) noexcept {
    BnZero(result);
    if (bits > kBnBits) bits = kBnBits;  // a BigNum holds no more
    const std::uint32_t count = (bits + 7) / 8;
    Wiped<std::uint8_t[kBnBytes]> buffer;
    const std::uint32_t status = RandomGenBytes(AsRandom(random), *buffer, count, XQ_RANDOM_PLAIN);
    if (status != XQ_OK) return status;
    (*buffer)[0] |= topTwo != 0 ? 0xC0 : 0x80;
    BnFromBytes(result, *buffer, count);
    if (8 * count != bits) BnShiftRight(result, 8 * count - bits);
    if (parity == 1) BnSetBit(result, 0);
    if (parity == 2) BnClearBit(result, 0);
    return XQ_OK;
}

std::uint32_t RandomInit(RandomContext *context, std::uint32_t seedLen) noexcept {
    context->seedOwed = seedLen;
    std::memset(context->state, 0, sizeof context->state);
    context->remaining = 0;
    std::memset(context->block, 0, sizeof context->block);
    context->clock = platform::ElapsedMilliseconds();
    context->counter = 0;
    return XQ_OK;
}

std::uint32_t RandomUpdate(RandomContext *context, const std::uint8_t *data,
                           std::uint32_t length) noexcept {
    Wiped<std::uint8_t[kRandomBlockSize]> digest;
    Wiped<Sha1State> sha;
    std::uint32_t digestLen = 0;
    Sha1Init(sha.get());
    Sha1Update(sha.get(), data, length);
    Sha1Final(sha.get(), *digest, &digestLen);
    AddToState(context->state, *digest);
    context->seedOwed = length >= context->seedOwed ? 0 : context->seedOwed - length;
    RandomStep(context);
    return XQ_OK;
}

std::uint32_t RandomGenBytes(RandomContext *context, std::uint8_t *out, std::uint32_t length,
                             std::uint32_t mode) noexcept {
    if (context->seedOwed != 0 || !RandomContextInRange(context)) return XQ_ERR_NOT_SEEDED;
    const Parity parity = ModeParity(mode);
    Generate(context, out, length);
    ApplyParity(out, length, parity);
    // FIPS 74 weak and semi-weak keys are drawn again, only for single
    // 8-byte DES keys.
    if ((mode & XQ_RANDOM_NO_WEAK_KEY) != 0 && length == 8) {
        while (IsDesWeakKey(out)) {
            Generate(context, out, 8);
            ApplyParity(out, 8, parity);
        }
    }
    return XQ_OK;
}

std::uint32_t RandomFinal(RandomContext *context) noexcept {
    Wipe(context, sizeof *context);
    return XQ_OK;
}

}  // namespace xq
