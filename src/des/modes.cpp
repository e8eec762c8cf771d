// Modes of operation of FIPS 81 (ECB, CBC, 64-bit and 8-bit CFB and OFB)
// and the CBC and CFB MAC chaining, each written once over the block engine
// and instantiated for DES and triple DES.
//
// Every routine reads a whole unit (block or byte) of input before it writes
// the unit of output, so out may equal in.  Keystream and other working
// blocks live in a wiped holder.
#include <array>
#include <cstdint>
#include <cstring>

#include "des/des.h"
#include "frame/frame.h"

namespace xq {
namespace {

using Block = std::array<std::uint8_t, 8>;
using Pair = std::array<std::uint8_t, 16>;

// The two Encipher overloads let each mode template run unchanged on DES or triple DES; whether a
// call encrypts or decrypts depends only on which schedules the engine was built with.
inline void Encipher(const DesEngine *e, std::uint8_t *out, const std::uint8_t *in) {
    DesCryptBlock(out, in, &e->schedule);
}
inline void Encipher(const Des3Engine *e, std::uint8_t *out, const std::uint8_t *in) {
    Des3CryptBlock(out, in, e);
}

// Two-block counterpart of Encipher, used only where the second block's input does not depend on
// the first block's output.
inline void Encipher2(const DesEngine *e, std::uint8_t *out, const std::uint8_t *in) {
    DesCryptBlocks2(out, in, &e->schedule);
}
inline void Encipher2(const Des3Engine *e, std::uint8_t *out, const std::uint8_t *in) {
    Des3CryptBlocks2(out, in, e);
}

// Each byte of a and b is read before out[i] is written, so out may alias either input, as CfbMac
// does with the chain.
inline void Xor8(std::uint8_t *out, const std::uint8_t *a, const std::uint8_t *b) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
}

// Drops byte 0 of the register and appends `byte` as byte 7.
inline void ShiftIn(std::uint8_t *reg, std::uint8_t byte) {
    // The source and destination overlap by seven bytes, so memmove is required here rather than
    // memcpy.
    std::memmove(reg, reg + 1, 7);
    reg[7] = byte;
}

// Where blocks do not chain, two go through the cipher at once.

template <class Engine>
void Ecb(Engine *e, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length) {
    std::uint32_t i = 0;
    // For length 23, one pair covers bytes 0 to 15, then 16 + 8 > 23 skips the single block,
    // leaving a 7-byte tail untouched.
    for (; i + 16 <= length; i += 16) Encipher2(e, out + i, in + i);
    if (i + 8 <= length) Encipher(e, out + i, in + i);
}

inline void CbcChain(DesEngine *e, std::uint8_t *out, const std::uint8_t *in, std::size_t blocks) {
    DesCbcChain(&e->schedule, e->chain, out, in, blocks);
}
inline void CbcChain(Des3Engine *e, std::uint8_t *out, const std::uint8_t *in,
                     std::size_t blocks) {
    Des3CbcChain(e, e->chain, out, in, blocks);
}

template <class Engine>
void CbcEncrypt(Engine *e, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length) {
    // Integer division drops any tail: length 20 gives 2 blocks, and bytes 16 to 19 are neither
    // read nor written.
    CbcChain(e, out, in, length / 8);
}

template <class Engine>
void CbcDecrypt(Engine *e, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length) {
    Wiped<Pair> c, t;
    std::uint32_t i = 0;
    for (; i + 16 <= length; i += 16) {
        // The ciphertext is copied out first because out may equal in, and both ciphertext blocks
        // are still needed after the plaintext is written.
        std::memcpy(c->data(), in + i, 16);
        Encipher2(e, t->data(), c->data());
        Xor8(out + i, t->data(), e->chain);
        // The second plaintext is D(c2) XOR c1, so the first ciphertext block serves as its
        // chaining value without touching the register.
        Xor8(out + i + 8, t->data() + 8, c->data());
        // The register ends as the last ciphertext block, so the next call continues the same
        // stream.
        std::memcpy(e->chain, c->data() + 8, 8);
    }
    if (i + 8 <= length) {
        std::memcpy(c->data(), in + i, 8);
        Encipher(e, t->data(), c->data());
        Xor8(out + i, t->data(), e->chain);
        std::memcpy(e->chain, c->data(), 8);
    }
}

template <class Engine>
void Cfb64Encrypt(Engine *e, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length) {
    Wiped<Block> t;
    for (std::uint32_t i = 0; i + 8 <= length; i += 8) {
        // Each block needs the previous ciphertext as cipher input, so encryption cannot use the
        // paired routine.
        Encipher(e, t->data(), e->chain);
        Xor8(e->chain, t->data(), in + i);
        std::memcpy(out + i, e->chain, 8);
    }
}

template <class Engine>
void Cfb64Decrypt(Engine *e, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length) {
    Wiped<Pair> c, t;  // c: the register and the first ciphertext block
    std::uint32_t i = 0;
    for (; i + 16 <= length; i += 16) {
        // The pair holds E inputs for both blocks: the old register and the first ciphertext
        // block.
        std::memcpy(c->data(), e->chain, 8);
        std::memcpy(c->data() + 8, in + i, 8);
        std::memcpy(e->chain, in + i + 8, 8);
        Encipher2(e, t->data(), c->data());
        Xor8(out + i, t->data(), c->data() + 8);
        Xor8(out + i + 8, t->data() + 8, e->chain);
    }
    if (i + 8 <= length) {
        Encipher(e, t->data(), e->chain);
        // The keystream is computed from the old register before it is replaced by the incoming
        // ciphertext block.
        std::memcpy(e->chain, in + i, 8);
        Xor8(out + i, t->data(), e->chain);
    }
}

template <class Engine>
void Cfb8Encrypt(Engine *e, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length) {
    Wiped<Block> t;
    for (std::uint32_t i = 0; i < length; ++i) {
        // A full block encryption is spent on every byte, and only byte 0 of the result is used.
        Encipher(e, t->data(), e->chain);
        const auto c = static_cast<std::uint8_t>((*t)[0] ^ in[i]);
        ShiftIn(e->chain, c);
        out[i] = c;
    }
}

template <class Engine>
void Cfb8Decrypt(Engine *e, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length) {
    Wiped<Block> t;
    for (std::uint32_t i = 0; i < length; ++i) {
        Encipher(e, t->data(), e->chain);
        // The ciphertext byte is saved before out[i] is written, since out may equal in.
        const std::uint8_t c = in[i];
        ShiftIn(e->chain, c);
        out[i] = static_cast<std::uint8_t>((*t)[0] ^ c);
    }
}

template <class Engine>
void Ofb64(Engine *e, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length) {
    for (std::uint32_t i = 0; i + 8 <= length; i += 8) {
        // The register itself becomes the keystream, independent of the data, so the same routine
        // serves both directions.
        Encipher(e, e->chain, e->chain);
        Xor8(out + i, e->chain, in + i);
    }
}

template <class Engine>
void Ofb8(Engine *e, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length) {
    Wiped<Block> t;
    for (std::uint32_t i = 0; i < length; ++i) {
        Encipher(e, t->data(), e->chain);
        // OFB feeds back the keystream byte rather than the ciphertext byte.
        ShiftIn(e->chain, (*t)[0]);
        out[i] = static_cast<std::uint8_t>((*t)[0] ^ in[i]);
    }
}

template <class Engine>
void CbcMac(Engine *e, std::uint8_t *result, const std::uint8_t *in, std::uint32_t length) {
    // With a null out, only the register advances; a length below 8 gives zero blocks and leaves
    // it unchanged.
    CbcChain(e, nullptr, in, length / 8);
    std::memcpy(result, e->chain, 8);
}

template <class Engine>
void CfbMac(Engine *e, std::uint8_t *result, const std::uint8_t *in, std::uint32_t length) {
    for (std::uint32_t i = 0; i + 8 <= length; i += 8) {
        // Computes E(reg) in place, then XORs in the block, so the register ends holding each
        // step's result.
        Encipher(e, e->chain, e->chain);
        Xor8(e->chain, e->chain, in + i);
    }
    std::memcpy(result, e->chain, 8);
}

}  // namespace

// The mode routines start from whatever the register holds, so set it before beginning a new
// stream.
void DesSetChain(DesEngine *engine, const std::uint8_t iv[8]) { std::memcpy(engine->chain, iv, 8); }
void DesGetChain(const DesEngine *engine, std::uint8_t out[8]) {
    std::memcpy(out, engine->chain, 8);
}
void Des3SetChain(Des3Engine *engine, const std::uint8_t iv[8]) {
    std::memcpy(engine->chain, iv, 8);
}

// Expands one template into both the DES and the triple-DES public entry points with identical
// signatures.
#define XQ_DES_MODE(name, routine)                                                 \
    void Des##name(DesEngine *engine, std::uint8_t *out, const std::uint8_t *in,   \
                   std::uint32_t length) {                                         \
        routine(engine, out, in, length);                                          \
    }                                                                              \
    void Des3##name(Des3Engine *engine, std::uint8_t *out, const std::uint8_t *in, \
                    std::uint32_t length) {                                        \
        routine(engine, out, in, length);                                          \
    }

XQ_DES_MODE(Ecb, Ecb)
XQ_DES_MODE(CbcEncrypt, CbcEncrypt)
XQ_DES_MODE(CbcDecrypt, CbcDecrypt)
XQ_DES_MODE(Cfb64Encrypt, Cfb64Encrypt)
XQ_DES_MODE(Cfb64Decrypt, Cfb64Decrypt)
XQ_DES_MODE(Cfb8Encrypt, Cfb8Encrypt)
XQ_DES_MODE(Cfb8Decrypt, Cfb8Decrypt)
XQ_DES_MODE(Ofb64, Ofb64)
XQ_DES_MODE(Ofb8, Ofb8)

#undef XQ_DES_MODE

void DesCbcMac(DesEngine *engine, std::uint8_t result[8], const std::uint8_t *in,
               std::uint32_t length) {
    // Only DES versions of the MAC entry points are defined here; the templates themselves would
    // accept either engine.
    CbcMac(engine, result, in, length);
}

void DesCfbMac(DesEngine *engine, std::uint8_t result[8], const std::uint8_t *in,
               std::uint32_t length) {
    CfbMac(engine, result, in, length);
}

}  // namespace xq
