// Every compression kernel of every hash over the same random messages cut
// at the same random points: each kernel must give OpenSSL's digest where
// OpenSSL has the hash, and a kernel that is not the portable one must also
// leave exactly the state bytes the portable kernel leaves.  A kernel this
// processor cannot run is skipped, visibly.
#include <gtest/gtest.h>
#include <xq32.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "digest/digest.h"
#include "support/bytes.h"

#ifdef XQ_HAVE_OPENSSL
#include "digest/openssl_ref.h"
#endif

namespace {

using xqtest::Bytes;
using xqtest::ToHex;

// A bare state, its digest, and the state's bytes after Final.
struct Outcome {
    std::string digest;
    Bytes state;
};

using RunFn = Outcome (*)(const Bytes &message, const std::vector<std::size_t> &cuts);

// Init, one Update per piece between the cuts, Final.
template <class State, std::uint32_t (*Init)(State *),
          std::uint32_t (*Update)(State *, const std::uint8_t *, std::uint32_t),
          std::uint32_t (*Final)(State *, std::uint8_t *, std::uint32_t *)>
Outcome Run(const Bytes &message, const std::vector<std::size_t> &cuts) {
    State s;
    std::memset(&s, 0xA5, sizeof s);  // every byte Init leaves alone stays visible
    Init(&s);
    std::size_t from = 0;
    for (std::size_t to : cuts) {
        Update(&s, message.data() + from, static_cast<std::uint32_t>(to - from));
        from = to;
    }
    Update(&s, message.data() + from, static_cast<std::uint32_t>(message.size() - from));
    std::uint8_t out[XQ_DIGEST_MAX_OUT];
    std::uint32_t outLen = 0;
    Final(&s, out, &outLen);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(&s);
    return {ToHex(out, outLen), Bytes(bytes, bytes + sizeof s)};
}

template <xq::Sha1Kernel K>
std::uint32_t Sha1UpdateOn(xq::Sha1State *s, const std::uint8_t *data, std::uint32_t length) {
    return xq::Sha1UpdateWith(K, s, data, length);
}
template <xq::Sha1Kernel K>
std::uint32_t Sha1FinalOn(xq::Sha1State *s, std::uint8_t *out, std::uint32_t *outLen) {
    return xq::Sha1FinalWith(K, s, out, outLen);
}
template <xq::Sha1Kernel K>
bool Sha1Has() {
    return xq::Sha1KernelAvailable(K);
}
bool Always() { return true; }

struct KernelPath {
    const char *name;
    const char *openssl;  // OpenSSL's name for the hash, or null
    bool (*available)();
    RunFn run;
    RunFn portable;  // the hash's portable kernel, null for the portable row itself
};

void PrintTo(const KernelPath &path, std::ostream *os) { *os << path.name; }

constexpr RunFn kSha1Portable =
    Run<xq::Sha1State, xq::Sha1Init, Sha1UpdateOn<xq::Sha1Kernel::kPortable>,
        Sha1FinalOn<xq::Sha1Kernel::kPortable>>;

const KernelPath kPaths[] = {
    {"MD2", nullptr, Always, Run<xq::Md2State, xq::Md2Init, xq::Md2Update, xq::Md2Final>,
     nullptr},
    {"MD5", "MD5", Always, Run<xq::Md5State, xq::Md5Init, xq::Md5Update, xq::Md5Final>, nullptr},
    {"RIPEMD128", nullptr, Always,
     Run<xq::Ripemd128State, xq::Ripemd128Init, xq::Ripemd128Update, xq::Ripemd128Final>,
     nullptr},
    {"RIPEMD160", "RIPEMD160", Always,
     Run<xq::Ripemd160State, xq::Ripemd160Init, xq::Ripemd160Update, xq::Ripemd160Final>,
     nullptr},
    {"SHA1_portable", "SHA1", Sha1Has<xq::Sha1Kernel::kPortable>, kSha1Portable, nullptr},
    {"SHA1_SHA_NI", "SHA1", Sha1Has<xq::Sha1Kernel::kShaNi>,
     Run<xq::Sha1State, xq::Sha1Init, Sha1UpdateOn<xq::Sha1Kernel::kShaNi>,
         Sha1FinalOn<xq::Sha1Kernel::kShaNi>>,
     kSha1Portable},
};

// The same messages for every kernel: every length up to four blocks in one
// piece, then longer ones cut at random points (empty pieces, pieces inside
// a block, pieces of many blocks).
struct Case {
    Bytes message;
    std::vector<std::size_t> cuts;
};

std::vector<Case> Cases() {
    std::mt19937 rng(180);
    std::vector<Case> cases;
    for (std::size_t n = 0; n <= 260; ++n) cases.push_back({xqtest::RandomBytes(rng, n), {}});
    for (int i = 0; i < 60; ++i) {
        Case c{xqtest::RandomBytes(rng, rng() % 6000), {}};
        const std::size_t pieces = rng() % 8;
        for (std::size_t p = 0; p < pieces; ++p) c.cuts.push_back(rng() % (c.message.size() + 1));
        std::sort(c.cuts.begin(), c.cuts.end());
        cases.push_back(std::move(c));
    }
    return cases;
}

class HashKernels : public ::testing::TestWithParam<KernelPath> {};

TEST_P(HashKernels, AgreeOnRandomMessagesAndSplits) {
    const KernelPath &path = GetParam();
    if (!path.available()) GTEST_SKIP() << path.name << ": this processor lacks the kernel";
#ifdef XQ_HAVE_OPENSSL
    EVP_MD *md = path.openssl != nullptr ? xqtest::FetchMd(path.openssl) : nullptr;
    ASSERT_TRUE(path.openssl == nullptr || md != nullptr) << path.openssl;
#endif
    for (const Case &c : Cases()) {
        const Outcome got = path.run(c.message, c.cuts);
        const std::string where = std::string(path.name) + " n=" + std::to_string(c.message.size()) +
                                  " pieces=" + std::to_string(c.cuts.size() + 1);
        // Split or whole, the same digest.
        ASSERT_EQ(got.digest, path.run(c.message, {}).digest) << where;
        if (path.portable != nullptr) {
            const Outcome ref = path.portable(c.message, c.cuts);
            ASSERT_EQ(got.digest, ref.digest) << where;
            ASSERT_EQ(got.state, ref.state) << where << ": state bytes differ";
        }
#ifdef XQ_HAVE_OPENSSL
        if (md != nullptr)
            ASSERT_EQ(got.digest, xqtest::OpenSslHex(md, c.message.data(), c.message.size()))
                << where;
#endif
    }
#ifdef XQ_HAVE_OPENSSL
    EVP_MD_free(md);
#endif
}

INSTANTIATE_TEST_SUITE_P(EveryPath, HashKernels, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<KernelPath> &info) {
                             return std::string(info.param.name);
                         });

#if defined(__i386__) && defined(XQ_SHA1_SHANI)
// A 32-bit Windows caller guarantees the stack only 4-byte alignment; the
// SHA-NI kernel realigns its own.  Called here with the stack pointer 0, 4,
// 8 and 12 bytes off 16 at the call, it must give the portable result.
struct ShaNiCall {
    void (*fn)(std::uint32_t *, const std::uint8_t *, std::size_t) noexcept;
    std::uint32_t *h;
    const std::uint8_t *blocks;
    std::size_t n;
    std::uint32_t drop;  // bytes taken off the 16-aligned stack before the arguments
};

void CallWithStackSkew(ShaNiCall *call) {
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "andl $-16, %%esp\n\t"
        "subl 16(%%eax), %%esp\n\t"
        "pushl 12(%%eax)\n\t"
        "pushl 8(%%eax)\n\t"
        "pushl 4(%%eax)\n\t"
        "calll *(%%eax)\n\t"
        "movl %%esi, %%esp\n\t"
        : "+a"(call)
        :
        : "ecx", "edx", "esi", "memory", "cc"
#ifdef __SSE__
          , "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7"
#endif
    );
}

TEST(Sha1ShaNi, RunsOnAStackAlignedToFourBytes) {
    if (!xq::Sha1KernelAvailable(xq::Sha1Kernel::kShaNi))
        GTEST_SKIP() << "this processor lacks SHA-NI";
    std::mt19937 rng(4);
    const Bytes blocks = xqtest::RandomBytes(rng, 640);
    xq::Sha1State ref;
    xq::Sha1Init(&ref);
    xq::Sha1UpdateWith(xq::Sha1Kernel::kPortable, &ref, blocks.data(), 640);
    for (std::uint32_t skew : {0u, 4u, 8u, 12u}) {
        xq::Sha1State s;
        xq::Sha1Init(&s);
        // After three 4-byte arguments the stack pointer is `skew` off 16.
        ShaNiCall call{xq::Sha1CompressShaNi, s.h, blocks.data(), 10, (4 - skew) & 15};
        CallWithStackSkew(&call);
        EXPECT_EQ(std::vector<std::uint32_t>(s.h, s.h + 5),
                  std::vector<std::uint32_t>(ref.h, ref.h + 5))
            << "skew " << skew;
    }
}
#endif

}  // namespace
