// Secrets never outlive a call: every export that handles a key, a private
// value or deciphered data runs on a stack this test owns, and afterwards
// that stack must hold no 8-byte window of any of them (secrets.h lists the
// forms looked for).  The program calls the shipped library (libxq32.so, or
// XQ32.dll under Wine) through its exports only.
//
// Each row also checks that the export's stack scrub reaches below
// everything the work wrote: the same export called so that it fails at
// once goes exactly as deep as its scrub, and the real call may go no
// deeper.  The depths are printed, which is how the scrub depths in
// src/frame/frame.h are measured for each build (docs/security.md).
//
// Adding an export: write a function that returns its Rows (rows.h: a
// name, the secrets, and the call, which with `fail` calls the same export
// so that it fails at once), in the rows_*.cpp file of its family, and list
// it in AllRows().
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "stackscan/owned_stack.h"
#include "stackscan/rows.h"

namespace xqtest {
namespace {

std::vector<Row> AllRows() {
    std::vector<Row> rows;
    for (auto make : {DigestRows, CipherRows, MacRows, RsaRows, BlobRows, RsaKeyGenRows,
                      Iso9796Rows, SignRows, SealRows, OpenRows, DsaRows, DhRows}) {
        std::vector<Row> part = make();
        for (Row &r : part) rows.push_back(std::move(r));
    }
    return rows;
}

const std::vector<Row> &Rows() {
    static const std::vector<Row> rows = AllRows();
    return rows;
}

class StackScan : public testing::TestWithParam<std::size_t> {};

TEST_P(StackScan, LeavesNoSecretAndScrubsBelowItsWork) {
    const Row &row = Rows()[GetParam()];
    SCOPED_TRACE(row.name);

    // Once on the test's own stack first: a lazily bound export is bound at
    // its first call, and the dynamic linker's resolver runs below the
    // caller's frame.
    auto status = std::make_shared<std::uint32_t>(row.call(true));
    ASSERT_NE(*status, 0u) << "the failing form must fail";
    const StackImage image = RunOnOwnedStack([&] { *status = row.call(false); });
    ASSERT_EQ(*status, 0u);
    Secrets secrets = row.secrets;
    if (row.after) row.after(secrets);
    ASSERT_GT(secrets.WindowCount(), 0u);
    for (const std::string &leftover : secrets.Leftovers(image))
        ADD_FAILURE() << row.name << " left " << leftover << " bytes below the stack top";

    const StackImage probe = RunOnOwnedStack([&] { *status = row.call(true); });
    ASSERT_NE(*status, 0u) << "the failing form must fail";
    std::printf("[ depth    ] %-52s work+scrub %6zu, scrub %6zu\n", row.name.c_str(),
                image.Depth(), probe.Depth());
    EXPECT_LE(image.Depth(), probe.Depth())
        << row.name << " wrote " << image.Depth() - probe.Depth()
        << " bytes deeper than its stack scrub clears";
}

INSTANTIATE_TEST_SUITE_P(
    Exports, StackScan, testing::Range<std::size_t>(0, Rows().size()),
    [](const testing::TestParamInfo<std::size_t> &info) {
        std::string name;
        for (char ch : Rows()[info.param].name)
            name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
        return name + "_" + std::to_string(info.param);
    });

}  // namespace
}  // namespace xqtest
