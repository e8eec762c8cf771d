// The sign/verify and seal/open exports: each hands its arguments to the
// envelope functions (sign.cpp, seal.cpp) or to the cipher interface.
#include "envelope.h"
#include "cipher/cipher.h"
#include "digest/digest.h"
#include "random/random.h"
#include "frame/frame.h"

extern "C" {

XQ_API uint32_t XQ_CALL XQ_SignInit(void *context, uint32_t digestAlgorithm, uint32_t scheme) {
    return xq::SignInit(context, digestAlgorithm, scheme);
}

XQ_API uint32_t XQ_CALL XQ_SignUpdate(void *context, const uint8_t *data, uint32_t length) {
    return xq::ScrubStack(xq::kScrubDigest, xq::SignUpdate(context, data, length));
}

}  // extern "C"

XQ_EXPORT_ALIAS(XQ_VerifyInit, XQ_SignInit, (void *, uint32_t, uint32_t))
XQ_EXPORT_ALIAS(XQ_VerifyUpdate, XQ_SignUpdate, (void *, const uint8_t *, uint32_t))

extern "C" {

XQ_API uint32_t XQ_CALL XQ_SignFinal(void *context, uint8_t *signature, uint32_t *signatureLen,
                                     const uint8_t *privateKey, uint32_t privateKeyLen) {
    return xq::ScrubStack(xq::kScrubSign, xq::SignFinal(context, signature, signatureLen,
                                                        privateKey, privateKeyLen, nullptr));
}

XQ_API uint32_t XQ_CALL XQ_SignFinal_E(void *context, uint8_t *signature,
                                       uint32_t *signatureLen, const uint8_t *blob,
                                       uint32_t blobLen, const char *password) {
    return xq::ScrubStack(xq::kScrubSign,
                          xq::SignFinal(context, signature, signatureLen, blob, blobLen, password));
}

XQ_API uint32_t XQ_CALL XQ_VerifyFinal(void *context, const uint8_t *signature,
                                       uint32_t signatureLen, const uint8_t *publicKey,
                                       uint32_t publicKeyLen) {
    return xq::VerifyFinal(context, signature, signatureLen, publicKey, publicKeyLen);
}

XQ_API uint32_t XQ_CALL XQ_SealInit(void *context, void *random, uint8_t **encryptedKeys,
                                    uint32_t *encryptedKeyLens, uint8_t *iv, uint32_t mode,
                                    uint32_t algorithm, uint32_t recipientCount,
                                    const uint8_t *const *publicKeys, uint32_t publicKeyLen) {
    return xq::ScrubStack(xq::kScrubSeal,
                          xq::SealInit(context, random, encryptedKeys, encryptedKeyLens, iv, mode,
                                       algorithm, recipientCount, publicKeys, publicKeyLen));
}

XQ_API uint32_t XQ_CALL XQ_SealUpdate(void *context, uint8_t *out, uint32_t *outLen,
                                      const uint8_t *in, uint32_t inLen) {
    return xq::ScrubStack(xq::kScrubCipher,
                          xq::EncryptUpdate(xq::AsCipher(context), out, outLen, in, inLen));
}

XQ_API uint32_t XQ_CALL XQ_SealFinal(void *context, uint8_t *out, uint32_t *outLen) {
    return xq::ScrubStack(xq::kScrubCipher, xq::EncryptFinal(xq::AsCipher(context), out, outLen));
}

XQ_API uint32_t XQ_CALL XQ_OpenInit(void *context, const uint8_t *encryptedKey,
                                    uint32_t encryptedKeyLen, const uint8_t *iv, uint32_t mode,
                                    uint32_t algorithm, const uint8_t *privateKey,
                                    uint32_t privateKeyLen) {
    return xq::ScrubStack(xq::kScrubOpen,
                          xq::OpenInit(context, encryptedKey, encryptedKeyLen, iv, mode, algorithm,
                                       privateKey, privateKeyLen, nullptr));
}

XQ_API uint32_t XQ_CALL XQ_OpenInit_E(void *context, const uint8_t *encryptedKey,
                                      uint32_t encryptedKeyLen, const uint8_t *iv,
                                      uint32_t mode, uint32_t algorithm, const uint8_t *blob,
                                      uint32_t blobLen, const char *password) {
    return xq::ScrubStack(xq::kScrubOpen,
                          xq::OpenInit(context, encryptedKey, encryptedKeyLen, iv, mode, algorithm,
                                       blob, blobLen, password));
}

XQ_API uint32_t XQ_CALL XQ_OpenUpdate(void *context, uint8_t *out, uint32_t *outLen,
                                      const uint8_t *in, uint32_t inLen) {
    return xq::ScrubStack(xq::kScrubCipher,
                          xq::DecryptUpdate(xq::AsCipher(context), out, outLen, in, inLen));
}

XQ_API uint32_t XQ_CALL XQ_OpenFinal(void *context, uint8_t *out, uint32_t *outLen) {
    return xq::ScrubStack(xq::kScrubCipher, xq::DecryptFinal(xq::AsCipher(context), out, outLen));
}

}  // extern "C"
