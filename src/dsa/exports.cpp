// The DSA exports: each hands its arguments to the internal operation.
#include "dsa/dsa.h"
#include "frame/frame.h"

extern "C" {

XQ_API uint32_t XQ_CALL XQ_DSAParamsGen(const uint32_t *method, void *random,
                                        XQ_PROGRESS callback, void *callbackArg,
                                        uint32_t pBits, uint32_t qBits, DsaParams *params) {
    return xq::DsaParamsGen(*method, random, callback, callbackArg, pBits, qBits, params);
}

XQ_API uint32_t XQ_CALL XQ_DSAParamsKeyGen(const uint32_t *method, void *random,
                                           XQ_PROGRESS callback, void *callbackArg,
                                           uint32_t pBits, uint32_t qBits,
                                           DsaPublicKey *publicKey, DsaPrivateKey *privateKey) {
    return xq::ScrubStack(xq::kScrubDsaParamsKeyGen,
                          xq::DsaParamsKeyGen(*method, random, callback, callbackArg, pBits, qBits,
                                              publicKey, privateKey));
}

XQ_API uint32_t XQ_CALL XQ_DSAKeyGen(const DsaParams *params, void *random,
                                     DsaPublicKey *publicKey, DsaPrivateKey *privateKey) {
    return xq::ScrubStack(xq::kScrubDsa, xq::DsaKeyGen(params, random, publicKey, privateKey));
}

XQ_API uint32_t XQ_CALL XQ_DSAParamsLoad(DsaParams *params, const uint8_t *p, uint32_t pLen,
                                         const uint8_t *q, uint32_t qLen, const uint8_t *g,
                                         uint32_t gLen) {
    return xq::DsaParamsLoad(params, p, pLen, q, qLen, g, gLen);
}

XQ_API uint32_t XQ_CALL XQ_DSASign(DsaSignature *signature, void *random, const uint8_t *data,
                                   uint32_t dataLen, const DsaPrivateKey *privateKey) {
    return xq::ScrubStack(xq::kScrubDsa,
                          xq::DsaSign(signature, random, data, dataLen, privateKey));
}

XQ_API uint32_t XQ_CALL XQ_DSAVerify(const DsaSignature *signature, const uint8_t *data,
                                     uint32_t dataLen, const DsaPublicKey *publicKey) {
    return xq::DsaVerify(signature, data, dataLen, publicKey);
}

}  // extern "C"
