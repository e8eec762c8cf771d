// The RSA exports: the primitives, key generation, key blobs and ISO/IEC
// 9796 signatures.  Encrypt and Verify (and Decrypt and Sign, and their _E
// forms) behave alike but are separate entries of the export table, each
// its own function.
#include "frame/frame.h"
#include "rsa/blob.h"
#include "rsa/rsa.h"

extern "C" {

XQ_API uint32_t XQ_CALL XQ_RSAEncrypt(uint8_t *out, uint32_t *outLen, const uint8_t *in,
                                      uint32_t inLen, const uint8_t *key, uint32_t keyLen) {
    return xq::RsaPublicKeyOp(out, outLen, in, inLen, key, keyLen);
}

XQ_API uint32_t XQ_CALL XQ_RSAVerify(uint8_t *out, uint32_t *outLen, const uint8_t *in,
                                     uint32_t inLen, const uint8_t *key, uint32_t keyLen) {
    return xq::RsaPublicKeyOp(out, outLen, in, inLen, key, keyLen);
}

XQ_API uint32_t XQ_CALL XQ_RSADecrypt(uint8_t *out, uint32_t *outLen, const uint8_t *in,
                                      uint32_t inLen, const uint8_t *key, uint32_t keyLen) {
    return xq::ScrubStack(xq::kScrubRsa, xq::RsaPrivateOp(out, outLen, in, inLen, key, keyLen));
}

XQ_API uint32_t XQ_CALL XQ_RSASign(uint8_t *out, uint32_t *outLen, const uint8_t *in,
                                   uint32_t inLen, const uint8_t *key, uint32_t keyLen) {
    return xq::ScrubStack(xq::kScrubRsa, xq::RsaPrivateOp(out, outLen, in, inLen, key, keyLen));
}

// Key blobs: the private operation and re-protection under a password.
XQ_API uint32_t XQ_CALL XQ_RSADecrypt_E(uint8_t *out, uint32_t *outLen, const uint8_t *in,
                                        uint32_t inLen, const uint8_t *blob, uint32_t blobLen,
                                        const char *password) {
    return xq::ScrubStack(xq::kScrubRsa,
                          xq::BlobPrivateOp(out, outLen, in, inLen, blob, blobLen, password));
}

XQ_API uint32_t XQ_CALL XQ_RSASign_E(uint8_t *out, uint32_t *outLen, const uint8_t *in,
                                     uint32_t inLen, const uint8_t *blob, uint32_t blobLen,
                                     const char *password) {
    return xq::ScrubStack(xq::kScrubRsa,
                          xq::BlobPrivateOp(out, outLen, in, inLen, blob, blobLen, password));
}

XQ_API uint32_t XQ_CALL XQ_RSAChgPwd_E(uint8_t *blob, uint32_t blobLen, const char *oldPassword,
                                       const char *newPassword) {
    return xq::ScrubStack(xq::kScrubRsa,
                          xq::BlobChangePassword(blob, blobLen, oldPassword, newPassword));
}

// ISO/IEC 9796 signatures with message recovery.
XQ_API uint32_t XQ_CALL XQ_RSASign9796(uint8_t *out, uint32_t *outLen, const uint8_t *message,
                                       uint32_t messageLen, const uint8_t *privateKey,
                                       uint32_t privateKeyLen) {
    return xq::ScrubStack(xq::kScrubIso9796, xq::RsaSign9796(out, outLen, message, messageLen,
                                                             privateKey, privateKeyLen, nullptr));
}

XQ_API uint32_t XQ_CALL XQ_RSASign9796_E(uint8_t *out, uint32_t *outLen,
                                         const uint8_t *message, uint32_t messageLen,
                                         const uint8_t *blob, uint32_t blobLen,
                                         const char *password) {
    return xq::ScrubStack(xq::kScrubIso9796, xq::RsaSign9796(out, outLen, message, messageLen,
                                                             blob, blobLen, password));
}

XQ_API uint32_t XQ_CALL XQ_RSAVerify9796(uint8_t *out, uint32_t *outLen,
                                         const uint8_t *signature, uint32_t signatureLen,
                                         const uint8_t *publicKey, uint32_t publicKeyLen) {
    return xq::RsaVerify9796(out, outLen, signature, signatureLen, publicKey, publicKeyLen,
                             nullptr);
}

// Key generation, into a plain record or a password-protected blob.
XQ_API uint32_t XQ_CALL XQ_RSAKeyGen(const RSAKeyGenParams *params, void *random,
                                     XQ_PROGRESS callback, void *callbackArg,
                                     uint32_t modulusBits, uint8_t *publicKey,
                                     uint32_t publicKeyLen, uint8_t *privateKey,
                                     uint32_t privateKeyLen) {
    return xq::ScrubStack(xq::kScrubRsaKeyGen,
                          xq::RsaKeyGen(params, random, callback, callbackArg, modulusBits,
                                        publicKey, publicKeyLen, privateKey, privateKeyLen));
}

XQ_API uint32_t XQ_CALL XQ_RSAKeyGen_E(const RSAKeyGenParams *params, void *random,
                                       XQ_PROGRESS callback, void *callbackArg,
                                       uint32_t modulusBits, uint8_t *publicKey,
                                       uint32_t publicKeyLen, uint8_t *blob, uint32_t blobLen,
                                       const char *password) {
    return xq::ScrubStack(xq::kScrubRsaKeyGen,
                          xq::RsaKeyGenBlob(params, random, callback, callbackArg, modulusBits,
                                            publicKey, publicKeyLen, blob, blobLen, password));
}

}  // extern "C"
