#include <gtest/gtest.h>

#include <string>

#include "framework/res/files/ResFiles.h"
#include "tests/support/resdb/FixtureDb.h"
#include "tests/support/resfixtures/ResFixtures.h"

namespace {

// The digest is taken only when asked for: the file is the same either way, and a sink without one never
// passes an expected MD5 it could not check.
TEST(FileSink, ADigestIsTakenOnlyWhenAskedAndAnUncheckableMd5IsRefused) {
    orn_test::TempDir dir;
    const std::string bytes = "some bytes of a file";
    const std::string md5 = orn::Md5Hex(bytes);
    struct Case {
        bool digest;
        std::string expected;
        orn::FileSink::Result result;
        std::string digestAfter;
    };
    const Case cases[] = {
        {true, "", orn::FileSink::OK, md5},
        {true, md5, orn::FileSink::OK, md5},
        {false, "", orn::FileSink::OK, ""},
        {false, md5, orn::FileSink::CHECKSUM_MISMATCH, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string target = dir.File("out" + std::to_string(n++));
        orn::FileSink sink;
        ASSERT_EQ(sink.Open(target, false, 0, c.digest), orn::FileSink::OK);
        ASSERT_EQ(sink.Write(bytes.data(), bytes.size()), orn::FileSink::OK);
        EXPECT_EQ(sink.Finish(c.expected), c.result) << c.digest << " " << c.expected;
        EXPECT_EQ(sink.Md5Digest(), c.digestAfter);
        EXPECT_EQ(orn_test::Exists(target), c.result == orn::FileSink::OK);
        if (c.result == orn::FileSink::OK) EXPECT_EQ(orn_test::ReadFile(target), bytes);
    }
}

} // namespace
