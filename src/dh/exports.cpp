// The Diffie-Hellman exports: each hands its arguments to the internal
// operation.
#include "dh/dh.h"
#include "frame/frame.h"

extern "C" {

XQ_API uint32_t XQ_CALL XQ_DHParamsGen(const DHParamsGenMethod *method, void *random,
                                       XQ_PROGRESS callback, void *callbackArg,
                                       uint32_t primeBits, DHParams *params) {
    return xq::DhParamsGen(method, random, callback, callbackArg, primeBits, params);
}

XQ_API uint32_t XQ_CALL XQ_DHParamsLoad(DHParams *params, const uint8_t *prime,
                                        uint32_t primeLen, const uint8_t *generator,
                                        uint32_t generatorLen, uint32_t privateBits) {
    return xq::DhParamsLoad(params, prime, primeLen, generator, generatorLen, privateBits);
}

XQ_API uint32_t XQ_CALL XQ_DHKeyGen(const DHParams *params, void *random, uint32_t privateBits,
                                    uint8_t *publicValue, uint8_t *privateValue) {
    return xq::ScrubStack(xq::kScrubDh,
                          xq::DhKeyGen(params, random, privateBits, publicValue, privateValue));
}

XQ_API uint32_t XQ_CALL XQ_DHKeyDerive(const DHParams *params, uint8_t *secret,
                                       uint32_t *secretLen, const uint8_t *peerPublic,
                                       const uint8_t *privateValue) {
    return xq::ScrubStack(xq::kScrubDh,
                          xq::DhKeyDerive(params, secret, secretLen, peerPublic, privateValue));
}

}  // extern "C"
