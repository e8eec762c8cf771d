// DES subsystem: the DES and triple-DES engine (FIPS 46, ANSI X9.52 /
// NIST SP 800-67) and the mode routines that run on it.  It depends on
// nothing but the frame; the cipher interface, the MAC interface, the
// DES-based digests and the key blobs reach DES only through these
// operations.
#ifndef XQ32_SRC_DES_DES_H
#define XQ32_SRC_DES_DES_H

#include <cstddef>
#include <cstdint>

namespace xq {

// Sixteen round subkeys in the order the block routine applies them; each
// subkey is two words carrying four 6-bit groups apiece (one in the low six
// bits of each byte) under the fixed selector bits 0x00800080 / 0x40C040C0.
struct DesSchedule {
    std::uint32_t k[16][2];
};
static_assert(sizeof(DesSchedule) == 128);

struct DesEngine {
    DesSchedule schedule;
    std::uint8_t chain[8];  // IV, CBC chaining value or CFB/OFB register
};
static_assert(sizeof(DesEngine) == 136);

struct Des3Engine {
    DesSchedule schedule[3];  // applied first, second, third
    std::uint8_t chain[8];
};
static_assert(sizeof(Des3Engine) == 392);

// ---- DES core.  Every 8-byte key is valid; parity bits are ignored.
// CT: not constant-time.  No branch depends on a key or on data, but the
// block routine indexes its SP tables (2 KB) and permutation tables with
// key- and data-dependent bytes, and the schedule builders index theirs
// with key bits, so cache timing on a shared processor can reveal them.
// The mode routines below add no dependence of their own.
DesSchedule *DesMakeEncryptSchedule(const std::uint8_t key[8], DesSchedule *schedule);
DesSchedule *DesMakeDecryptSchedule(const std::uint8_t key[8], DesSchedule *schedule);
// Encrypts or decrypts (by the schedule) one block; out may equal in.
std::uint8_t *DesCryptBlock(std::uint8_t out[8], const std::uint8_t in[8],
                            const DesSchedule *schedule);
// Two independent blocks (16 bytes) at once, the same result as two
// DesCryptBlock / Des3CryptBlock calls but faster; out may equal in.  The
// mode routines use them where blocks do not chain (ECB, CBC and CFB
// decryption).
void DesCryptBlocks2(std::uint8_t out[16], const std::uint8_t in[16], const DesSchedule *schedule);
// CBC encryption of `blocks` whole blocks on the 8-byte chaining value:
// each block is XORed into the chain and enciphered, the result written to
// out (unless out is null, as for a CBC-MAC) and kept as the new chain.
// Between blocks the chain stays in the cipher's permuted domain, so the
// initial and final permutations are off the chain.  out may equal in.
void DesCbcChain(const DesSchedule *schedule, std::uint8_t chain[8], std::uint8_t *out,
                 const std::uint8_t *in, std::size_t blocks);
// E(k1), D(k2), E(k3) into the three schedules, and the inverse order.
void Des3MakeEncryptSchedules(Des3Engine *engine, const std::uint8_t k1[8],
                              const std::uint8_t k2[8], const std::uint8_t k3[8]);
void Des3MakeDecryptSchedules(Des3Engine *engine, const std::uint8_t k1[8],
                              const std::uint8_t k2[8], const std::uint8_t k3[8]);
std::uint8_t *Des3CryptBlock(std::uint8_t out[8], const std::uint8_t in[8],
                             const Des3Engine *engine);
void Des3CryptBlocks2(std::uint8_t out[16], const std::uint8_t in[16], const Des3Engine *engine);
void Des3CbcChain(const Des3Engine *engine, std::uint8_t chain[8], std::uint8_t *out,
                  const std::uint8_t *in, std::size_t blocks);

// Triple-DES keying (ANSI X9.52): 16 bytes are k1 k2 with k3 = k1, 24 bytes
// are k1 k2 k3.  The direction picks Des3MakeEncryptSchedules or
// Des3MakeDecryptSchedules.
enum class DesDirection { Encrypt, Decrypt };
template <DesDirection D>
void Des3KeySetup16(Des3Engine *engine, const std::uint8_t key[16]);
template <DesDirection D>
void Des3KeySetup24(Des3Engine *engine, const std::uint8_t key[24]);

// ---- chaining register
void DesSetChain(DesEngine *engine, const std::uint8_t iv[8]);
void DesGetChain(const DesEngine *engine, std::uint8_t out[8]);
void Des3SetChain(Des3Engine *engine, const std::uint8_t iv[8]);

// ---- mode routines (engine, out, in, length in bytes), FIPS 81.  Each runs
// on the engine's chaining register and leaves it updated, so successive
// calls continue one stream.  ECB and the 64-bit modes process the whole
// blocks of the input and leave a tail of 1 to 7 bytes unread and its place
// in out unwritten; the 8-bit modes process every byte.  out may equal in.
// CFB and OFB run the forward cipher in both directions, so they take an
// engine with encryption schedules either way.
void DesEcb(DesEngine *engine, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length);
void DesCbcEncrypt(DesEngine *engine, std::uint8_t *out, const std::uint8_t *in,
                   std::uint32_t length);
void DesCbcDecrypt(DesEngine *engine, std::uint8_t *out, const std::uint8_t *in,
                   std::uint32_t length);
void DesCfb64Encrypt(DesEngine *engine, std::uint8_t *out, const std::uint8_t *in,
                     std::uint32_t length);
void DesCfb64Decrypt(DesEngine *engine, std::uint8_t *out, const std::uint8_t *in,
                     std::uint32_t length);
void DesCfb8Encrypt(DesEngine *engine, std::uint8_t *out, const std::uint8_t *in,
                    std::uint32_t length);
void DesCfb8Decrypt(DesEngine *engine, std::uint8_t *out, const std::uint8_t *in,
                    std::uint32_t length);
void DesOfb64(DesEngine *engine, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length);
void DesOfb8(DesEngine *engine, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length);

void Des3Ecb(Des3Engine *engine, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length);
void Des3CbcEncrypt(Des3Engine *engine, std::uint8_t *out, const std::uint8_t *in,
                    std::uint32_t length);
void Des3CbcDecrypt(Des3Engine *engine, std::uint8_t *out, const std::uint8_t *in,
                    std::uint32_t length);
void Des3Cfb64Encrypt(Des3Engine *engine, std::uint8_t *out, const std::uint8_t *in,
                      std::uint32_t length);
void Des3Cfb64Decrypt(Des3Engine *engine, std::uint8_t *out, const std::uint8_t *in,
                      std::uint32_t length);
void Des3Cfb8Encrypt(Des3Engine *engine, std::uint8_t *out, const std::uint8_t *in,
                     std::uint32_t length);
void Des3Cfb8Decrypt(Des3Engine *engine, std::uint8_t *out, const std::uint8_t *in,
                     std::uint32_t length);
void Des3Ofb64(Des3Engine *engine, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length);
void Des3Ofb8(Des3Engine *engine, std::uint8_t *out, const std::uint8_t *in, std::uint32_t length);

// MAC chaining over whole blocks (a tail of 1 to 7 bytes is ignored): CBC
// sets reg = E(reg XOR block), CFB sets reg = E(reg) XOR block.  Leaves the
// final chaining value in the engine and copies it to the 8-byte result
// (the register itself when length is below 8).
void DesCbcMac(DesEngine *engine, std::uint8_t result[8], const std::uint8_t *in,
               std::uint32_t length);
void DesCfbMac(DesEngine *engine, std::uint8_t result[8], const std::uint8_t *in,
               std::uint32_t length);

}  // namespace xq

#endif  // XQ32_SRC_DES_DES_H
