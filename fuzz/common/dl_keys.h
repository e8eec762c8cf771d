// Fixed DSA keys and Diffie-Hellman groups for the fuzz targets, so that
// every run and every reproduction of a finding uses the same numbers.
// DSA: domain parameters generated once with `openssl genpkey -genparam`
// (p of 512, 1024 and 2048 bits; q of 160, 160 and 256 bits), each with a
// key pair (y = g^x mod p).  Diffie-Hellman: a 512-bit safe prime generated
// once with OpenSSL (g = 2), the 1024-bit group with a 160-bit subgroup of
// RFC 5114, section 2.1, and the 2048-bit MODP group 14 of RFC 3526
// (g = 2).  Hex, big-endian.  Also the conversions both targets use
// between their 256-byte record fields and OpenSSL's BIGNUM.
#ifndef XQ32_FUZZ_COMMON_DL_KEYS_H
#define XQ32_FUZZ_COMMON_DL_KEYS_H

#include <memory>

#include "common/rsa_model.h"

namespace xqfuzz {

using Ctx = std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)>;

// A number as a 256-byte big-endian record field.
inline Bytes Field(const BIGNUM *v) {
    Bytes f(256, 0);
    XQ_FUZZ_CHECK(BN_num_bytes(v) <= 256);
    BN_bn2binpad(v, f.data(), 256);
    return f;
}
inline Bytes Field(const char *hex) { return Field(BnHex(hex).get()); }
inline Bn Num(const Bytes &b) { return BnOf(b.data(), b.size()); }

struct DsaKeyHex {
    unsigned bits;
    const char *p, *q, *g, *y, *x;
};

inline constexpr DsaKeyHex kDsaKeys[] = {
    {512,
     "914b60638caab3dbaec6718598541460bc75effee1e14bd68b32da2e3c692e3b0316d8e6b433bff0ec6bdf45"
     "e41323fb74df000baa14183648646bd0aa8795ad",
     "e48426f6da08c2e58ba3a99b794f7c47a2a6e7c3",
     "674a855d9f4282cc204c615fc3cbf8adc1062759452e407ae7858d068b90f486203702d369f4c27ae7f8ccbe"
     "ead4771da32bf507b741f9ed6443f517c4608d02",
     "85aa5a6d761f5fa1689b33629b5a6c7a98f1c299948b7703aa718b487388173e1c4958580cceb6a86898d23c"
     "ae94d38bb7edd70afd22aedc3df8898063c8914c",
     "68f3a3d1c572ef49d1a95ea75b07079eb7953677"},
    {1024,
     "f1ce1744c78a0c9ff9da83757fc7d6b52db8097cbf0eb5449b6fcbebdb2b4464dd974047109fdc7be952255e"
     "1028f57887426946c4013545b9ecdb0084bc854f77d14df03745487ee567796ce0f796af3ddfadccf1041924"
     "c63ce995ab5697b28866aabc7ace4f5603d0af809c3e8c0d00831050a63155685d7af000573e6ea5",
     "f690293674fa67b0c5ddee9dc043bc3f88a88b25",
     "2d04f3fcb644849298496784f7406a0f1bcb4bae6f6beb6acc7cfcaa60528c39f7fe0981c28bf97b68d57bc4"
     "5d303766eabec323d126ba3b967dcee76e0fc633157ff41b04ec16ff3984f8d6f2ede5c2fe7d58fa7781cde1"
     "bc427bcd2b0d976f370dba575d2e3c48aece9651f64fb804cc1cd7f4b0dde132da289c94b47b1f49",
     "39216881ba5a9e043616d1b903b9c8e46c31a2d53b48be009ffe913333611d0f9f82aa2f37a508b446fe639a"
     "2705efffbafed131d81d9d1311b8d288a076211ee1a691cffc2bc81470a9a4424598458008ebbab91f1b35ce"
     "7013907cb60993e0fcdd71550243ad53ba8b4429bc44f88c1675939e7894f0d39110d0069e64b7ab",
     "a6abcf82d2dfbb41eee4a4e322e0e7d98028ffd7"},
    {2048,
     "f820758517b5bfcad31f58809b5a4248cde2e0cd9142af553f08faef051632b055eb5a41eebb0e0f90f14fc0"
     "cc10d3e40d4afabbb1d7d0969b3583aa8252fcbfe063f3aa73f685ea8b9e8a9c380d9659c523df468fe0d203"
     "1fbb54d6ed5e20d4ac33f1a7bdf450a60bd4a1dfa7d3d3c4a40d8dddf5d1cd7a2320c0a836c68a94a7624b27"
     "e3aba0dddda9fc32664bbf081d84daae423789e5fcc3e6bc941f8d88d77da5d51d38e70c851f9353842b301c"
     "21f83ff7bba08373749e8b9bb3129b50e925208227c4f6f674efb8cbf3350de83e922f99712aba14a2c5a7ae"
     "8e5d667922a2f3689b2bf72bb196cf346c44e4c9225042dd2f1675345b631e8a93521d9f",
     "d83c376c60ee1a631c77f8f99c41b9e74f84cda23d0458b3f3c8e5aeae81e205",
     "d721c8a77d9fd24fb8844d4e221eb566000a2d7322a2028e19ee63b76a5335dc6261002cc85d6ae208c877f5"
     "cbab90a657b75a39b7f1f545d17abfa34ead3934079767c3357842d04ac61f367e1c569381e995af898db00b"
     "adb0d12df045ec75b9e89870fb7dec623984587664f49b710685ad6fcae88a3cde3fbd6a4caa22fd09c57d55"
     "f1d4f18ccc534e6a973c2c46b69119938f6d1ba93c37d011128d1c0db48eb39a9acd806a789fab57e9f76569"
     "0c2dd70318ab4faecde25f57028fc2e31212ae01ee5bde9d382fe256664af3509727aa4dd1b57fb3faa9d29b"
     "3fb41fd116a6a910735b5fd6a5ad54b9d79f8e78622a9e8f65a7c1e1450b21f9b7828936",
     "458d560a0d070e8ba937583f224760aa541cc154201da2cb3ab5756eee4d7f10b7001b01178946587a13c454"
     "31eb2e44f539ff79f0bfc36bdf188d2db348c867d83b77e7411734d8b3830fb622e9ec7ca28776f9373ac488"
     "243662e45dd9e9cb709fe07c2238bf1dd0da05fb548c55986e22dec123bd7998522a713139545d35e7c037ba"
     "bd2734a84d94ad4358e9e01d84f2b12f17ec1b8687b2d95a83290fd8252db548d53f59aaf9a1c04c31d4a66c"
     "71fe135694190fa946858b6f9121640ab91976747210a9aef37073bd4df77c94c235df9705386e55c81d5ff9"
     "9e893002410be7ab8b9099c8ce58d86fb7e9acc9885ad836fc7b85016c4bcc954f22b632",
     "d4ea67c08b752838aebbc08edfdd87629a3fca06358c1c8ffc0f5b829444bd1a"},
};

struct DhGroupHex {
    unsigned bits;
    const char *p, *g;
};

inline constexpr DhGroupHex kDhGroups[] = {
    {512,
     "e8e7ba0c92ce328a96033332a5251e5f6b714ba8cf05f1cc2e468ef0e85da67fff946c682fbf75f9fb7ad877"
     "fd555873957812fbccdb9ccf784918b562ece29f",
     "02"},
    {1024,
     "b10b8f96a080e01dde92de5eae5d54ec52c99fbcfb06a3c69a6a9dca52d23b616073e28675a23d189838ef1e"
     "2ee652c013ecb4aea906112324975c3cd49b83bfaccbdd7d90c4bd7098488e9c219a73724effd6fae5644738"
     "faa31a4ff55bccc0a151af5f0dc8b4bd45bf37df365c1a65e68cfda76d4da708df1fb2bc2e4a4371",
     "a4d1cbd5c3fd34126765a442efb99905f8104dd258ac507fd6406cff14266d31266fea1e5c41564b777e690f"
     "5504f213160217b4b01b886a5e91547f9e2749f4d7fbd7d3b9a92ee1909d0d2263f80a76a6a24c087a091f53"
     "1dbf0a0169b6a28ad662a4d18e73afa32d779d5918d08bc8858f4dcef97c2a24855e6eeb22b3b2e5"},
    {2048,
     "ffffffffffffffffc90fdaa22168c234c4c6628b80dc1cd129024e088a67cc74020bbea63b139b22514a0879"
     "8e3404ddef9519b3cd3a431b302b0a6df25f14374fe1356d6d51c245e485b576625e7ec6f44c42e9a637ed6b"
     "0bff5cb6f406b7edee386bfb5a899fa5ae9f24117c4b1fe649286651ece45b3dc2007cb8a163bf0598da4836"
     "1c55d39a69163fa8fd24cf5f83655d23dca3ad961c62f356208552bb9ed529077096966d670c354e4abc9804"
     "f1746c08ca18217c32905e462e36ce3be39e772c180e86039b2783a2ec07a28fb5c55df06f4c52c9de2bcbf6"
     "955817183995497cea956ae515d2261898fa051015728e5a8aacaa68ffffffffffffffff",
     "02"},
};

}  // namespace xqfuzz

#endif  // XQ32_FUZZ_COMMON_DL_KEYS_H
