// Two RSA keys for the stack scans, generated once with `openssl genrsa`
// (1024 and 2048 bits, e = 65537); prime1 is the prime the coefficient is
// taken modulo, as in the key records.  Hex, big-endian.
#ifndef XQ32_TESTS_STACKSCAN_KEYS_H
#define XQ32_TESTS_STACKSCAN_KEYS_H

namespace xqtest {

struct RsaKeyHex {
    unsigned bits;
    const char *n, *e, *d, *p, *q, *dp, *dq, *qinv;
};

inline constexpr RsaKeyHex kStackScanKey1024 = {
    .bits = 1024,
    .n =
        "b799854cc293557b6e4528463c0563e92b571659c36aafc0c955246116b6e0f7"
        "04846a96fa00caa8f6fb71352e594080041e7b69caf521d0e41bb73db41d78e5"
        "fd067659dabb723c70bcc7f4ebdb5d52fd7fba018406498c349877d33444f687"
        "e537a9db3f419bfd37b3823c387f56b470d6ed219720c758b7b470f4cc3edf95",
    .e =
        "010001",
    .d =
        "45f6051a7be682a3572099393233e79f79396535ed462114b8636e4a64ca692d"
        "179691bb5826a712fd9250d0300a288edf82f20a1d218db238c9eae86352fbb7"
        "19ca8935224a3465c788ed80ab13e813d7b8b933bb73c5a0d26bed8ff41535ce"
        "e9276eea45ca280ecf3af0304eb1ef889850ce4f5120ba32dc1f63bb13748441",
    .p =
        "ef6b1cc88465ef27b5ecab7472dfd9ff6a02fff6c25fb4fd9b0eec40c7789289"
        "d117d08a35444eb995bedbdbb977a7a990e20391f0d5aaa0b04aaf5d6ed96505",
    .q =
        "c450be1a75f1e29482917cb658a50b2a7dec64761e94ed58811c8e54aa7a3818"
        "9e7826a21646ae381b83f4a18f9a7f4c3cb98abf6a433f0b2eaeb2385b229551",
    .dp =
        "4eb61e4e6608c5297f0c020a54c1f77f9b30c54a30f91a1dce5e87997c7acd62"
        "75d5a87fe7a73f629032a14189a626fefe5cefe3891415f6a23ecb8ca226e2a9",
    .dq =
        "46c88e22e04ffcd06b5ba5c9e1a070ac3b871699f860de4b411258c772486b1d"
        "8555f128143c1be92312ab0bedc95908d6045860b821d303672b9a1af3d13e61",
    .qinv =
        "8a152fa8adbcd6588b11b128b48fd2a7ee71ac2cfcad0514eff10c0395982638"
        "776450dba711f41795ddcd494e642b9d6996655b9830144000835cca123b42ba",
};

inline constexpr RsaKeyHex kStackScanKey2048 = {
    .bits = 2048,
    .n =
        "9dbaa3a492b9f16ef52b7302d56d1ffea21d02f25958d51e0c967fe868ecbedd"
        "de08eaae04518efb4263158be7714f12b79ea32c1aba43f32cc62c8a3e0c71af"
        "7dec84be00ab311a66d70444be07ea7f603de264c710d10f3e3a6553f4d876f6"
        "20f238700f216fd9ea67754bc1170d12d64b2681a99b331428052b7c891f52d7"
        "44d23c18ba9e21b65f7a1630600c30a295dc4cd499c0d5778af315a4ac6b0e5b"
        "95f53f3a8e2d5dee516b9aed570e5326e05dd95e3aaebfd7651e84266e26f578"
        "cba0ef4cd532e0d0b713b41b785f860475c78f775a92b1d58031d11e920c56dc"
        "b4770e4f2e15de5a44ab957df6889985e664f2a2f485e94b8a82e3d41a063855",
    .e =
        "010001",
    .d =
        "26d2a0a2ca66b03172711e5eed2f6df79be96e273eaca9d03aa2f49abcf0c0ce"
        "156fb66bdcae42763fd1e9a4c4f3d3d5b4927c7147a6df40c49d86ab0438c5e6"
        "bf24ef4b6118c1fe509fcdf229a0032d150046702dbb4ae9e894310aa8327b9d"
        "7b608359b9afae3b4201f3121155de26ebce158d46b4e7aea767165c11d83ee8"
        "509b4d8fc456a5f3b4dba07215f972fb79faa481467b9efb8586fe7b446185c2"
        "788b70476f6d50d373f5627149e334588d688d535f2f7247742333ddfdcad000"
        "f59a8c327667867196d0729ccedb154c581421bc8b92e91309df282719f69b0c"
        "a91d82cd3528db0b441c701b89b227e5a23f19226a4a55affcc2d30163e7aa65",
    .p =
        "cd732e6257a0f62dd9ef76bdbe633604723eb5e2a67113f8479ab5c9cc5d40f1"
        "80b5bf269b816989e97e167bf4f97e8310a5fb57602f09afbba7664fa7a8961b"
        "c43c6d03bcde5b2a2b5367e9f92f7828f8ead5f35a9b908e1dafe239cfdf5a6c"
        "e45cea5a08dcf1d19d0180a6ed20fbfe6dea311c1be28bb7cfd6a69948363db3",
    .q =
        "c489a159bd23e36e11bb7b613311a89a3846c9df9ad66bfca9043b30e4a4c9b7"
        "7e0a1dbfbefca250df932597bc5fcc0edbdf7fc28247b2df14e11cd608edc899"
        "f5d510055a20ad4edc15b82b50e16e6f90b9565d55e0eef0979f1e2a99ce932a"
        "99d6f2ab6df8400e5786772bd977554abfde08753126431dd6d85c95ea487dd7",
    .dp =
        "bce90d1c8620ce5c68c964b0a1f08dc9d6d6ccde0457739a5714edd509623206"
        "1e687fc45b36cab972066b5c3d6c7024c9d9255c3967e70b3c8c776a04eae263"
        "d3b4103560a440c56ca33ba88b6557a2ad071a05b329d9e8a36987a5cafb4025"
        "627201571a5136d59bfdb6b346d58e806bc6ecb340fcb5a625a8e4f58acdbd3b",
    .dq =
        "3779edec89c20e996c31f292ae3aa6cfd960c9ecef24e5586d50ff703ea9f132"
        "75465fbd5728b29c876f5ea6250b196b7c4eeb1e396e09a4849d42697c1dba89"
        "12e6305e826144ea449f70dbf139a0d5a71159ba80da3c37f76477bc68abf1c8"
        "8da229df8fec0a10c24df7678e3bebfc6c8a3cf2ef8bb05844e3cfc6955a1f03",
    .qinv =
        "9d73f1d31d2dedbc633bfd02324b61490c599c3492cd829ea2ad1546dc309877"
        "5217c98c67b4200239cb1c886a6527a5f2997019289cb7c768c88020d443172a"
        "ae304a43f6d446c91f3d2ecbf4e10d2c578a153142f9cd60df6a5b674c4cc1ff"
        "6f9d10bc60543b0042c494f618e7e7c3319f21b50145ab866fa81dd917b367a7",
};

// DSA domain parameters generated once with `openssl genpkey -genparam`
// (p of 1024 bits with q of 160, p of 2048 bits with q of 256), and two
// published Diffie-Hellman groups: RFC 5114, section 2.1 (1024-bit MODP
// group with a 160-bit prime-order subgroup) and RFC 3526 group 14
// (2048-bit MODP group, g = 2).  Hex, big-endian.
struct DsaParamsHex {
    const char *p, *q, *g;
};

struct DhParamsHex {
    const char *p, *g;
};

inline constexpr DsaParamsHex kStackScanDsa1024 = {
    .p =
        "f1ce1744c78a0c9ff9da83757fc7d6b52db8097cbf0eb5449b6fcbebdb2b4464"
        "dd974047109fdc7be952255e1028f57887426946c4013545b9ecdb0084bc854f"
        "77d14df03745487ee567796ce0f796af3ddfadccf1041924c63ce995ab5697b2"
        "8866aabc7ace4f5603d0af809c3e8c0d00831050a63155685d7af000573e6ea5",
    .q =
        "f690293674fa67b0c5ddee9dc043bc3f88a88b25",
    .g =
        "2d04f3fcb644849298496784f7406a0f1bcb4bae6f6beb6acc7cfcaa60528c39"
        "f7fe0981c28bf97b68d57bc45d303766eabec323d126ba3b967dcee76e0fc633"
        "157ff41b04ec16ff3984f8d6f2ede5c2fe7d58fa7781cde1bc427bcd2b0d976f"
        "370dba575d2e3c48aece9651f64fb804cc1cd7f4b0dde132da289c94b47b1f49",
};

inline constexpr DsaParamsHex kStackScanDsa2048 = {
    .p =
        "f820758517b5bfcad31f58809b5a4248cde2e0cd9142af553f08faef051632b0"
        "55eb5a41eebb0e0f90f14fc0cc10d3e40d4afabbb1d7d0969b3583aa8252fcbf"
        "e063f3aa73f685ea8b9e8a9c380d9659c523df468fe0d2031fbb54d6ed5e20d4"
        "ac33f1a7bdf450a60bd4a1dfa7d3d3c4a40d8dddf5d1cd7a2320c0a836c68a94"
        "a7624b27e3aba0dddda9fc32664bbf081d84daae423789e5fcc3e6bc941f8d88"
        "d77da5d51d38e70c851f9353842b301c21f83ff7bba08373749e8b9bb3129b50"
        "e925208227c4f6f674efb8cbf3350de83e922f99712aba14a2c5a7ae8e5d6679"
        "22a2f3689b2bf72bb196cf346c44e4c9225042dd2f1675345b631e8a93521d9f",
    .q =
        "d83c376c60ee1a631c77f8f99c41b9e74f84cda23d0458b3f3c8e5aeae81e205",
    .g =
        "d721c8a77d9fd24fb8844d4e221eb566000a2d7322a2028e19ee63b76a5335dc"
        "6261002cc85d6ae208c877f5cbab90a657b75a39b7f1f545d17abfa34ead3934"
        "079767c3357842d04ac61f367e1c569381e995af898db00badb0d12df045ec75"
        "b9e89870fb7dec623984587664f49b710685ad6fcae88a3cde3fbd6a4caa22fd"
        "09c57d55f1d4f18ccc534e6a973c2c46b69119938f6d1ba93c37d011128d1c0d"
        "b48eb39a9acd806a789fab57e9f765690c2dd70318ab4faecde25f57028fc2e3"
        "1212ae01ee5bde9d382fe256664af3509727aa4dd1b57fb3faa9d29b3fb41fd1"
        "16a6a910735b5fd6a5ad54b9d79f8e78622a9e8f65a7c1e1450b21f9b7828936",
};

inline constexpr DhParamsHex kStackScanDh1024 = {
    .p =
        "b10b8f96a080e01dde92de5eae5d54ec52c99fbcfb06a3c69a6a9dca52d23b61"
        "6073e28675a23d189838ef1e2ee652c013ecb4aea906112324975c3cd49b83bf"
        "accbdd7d90c4bd7098488e9c219a73724effd6fae5644738faa31a4ff55bccc0"
        "a151af5f0dc8b4bd45bf37df365c1a65e68cfda76d4da708df1fb2bc2e4a4371",
    .g =
        "a4d1cbd5c3fd34126765a442efb99905f8104dd258ac507fd6406cff14266d31"
        "266fea1e5c41564b777e690f5504f213160217b4b01b886a5e91547f9e2749f4"
        "d7fbd7d3b9a92ee1909d0d2263f80a76a6a24c087a091f531dbf0a0169b6a28a"
        "d662a4d18e73afa32d779d5918d08bc8858f4dcef97c2a24855e6eeb22b3b2e5",
};

inline constexpr DhParamsHex kStackScanDh2048 = {
    .p =
        "ffffffffffffffffc90fdaa22168c234c4c6628b80dc1cd129024e088a67cc74"
        "020bbea63b139b22514a08798e3404ddef9519b3cd3a431b302b0a6df25f1437"
        "4fe1356d6d51c245e485b576625e7ec6f44c42e9a637ed6b0bff5cb6f406b7ed"
        "ee386bfb5a899fa5ae9f24117c4b1fe649286651ece45b3dc2007cb8a163bf05"
        "98da48361c55d39a69163fa8fd24cf5f83655d23dca3ad961c62f356208552bb"
        "9ed529077096966d670c354e4abc9804f1746c08ca18217c32905e462e36ce3b"
        "e39e772c180e86039b2783a2ec07a28fb5c55df06f4c52c9de2bcbf695581718"
        "3995497cea956ae515d2261898fa051015728e5a8aacaa68ffffffffffffffff",
    .g =
        "02",
};

}  // namespace xqtest

#endif  // XQ32_TESTS_STACKSCAN_KEYS_H
