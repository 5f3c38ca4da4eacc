#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "framework/res/files/ResFiles.h"
#include "server/files/FileRoutes.h"
#include "tests/framework/res/ResTestEnv.h"
#include "tests/support/resdb/FixtureDb.h"

namespace {

// Several hash blocks of bytes with no period a block edge could hide.
std::string LongBytes(std::size_t n) {
    std::mt19937 rng(11);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

orn::FileSink::Result WriteIn(orn::FileSink& sink, const std::string& bytes, std::size_t piece) {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        if (orn::FileSink::Result r = sink.Write(bytes.data() + at, n); r != orn::FileSink::OK) return r;
    }
    return orn::FileSink::OK;
}

// A long file's digest is the file's own whatever the sizes of its writes (one whole body, a transfer's
// 16 KiB pieces, pieces that straddle block edges) and with or without inflation; one differing from the
// expected digest only in its last byte is refused and leaves neither the target nor a partial file.
TEST(FileSinkThreads, ALongFilesDigestIsTheFilesOwnWhateverItsWrites) {
    orn_test::TempDir dir;
    const std::string body = LongBytes((std::size_t{3} << 20) + 12345);
    const std::string md5 = orn::Md5Hex(body);
    std::string lastByteOff = body;
    lastByteOff.back() = static_cast<char>(lastByteOff.back() ^ 1);
    const std::string otherMd5 = orn::Md5Hex(lastByteOff);
    const std::string packed = skarn::test::ZlibCompress(body);
    struct Case {
        std::size_t piece;
        bool inflate;
        bool mismatch;
    };
    const Case cases[] = {
        {body.size(), false, false},  {16384, false, false}, {65537, false, false}, {4093, false, false},
        {packed.size(), true, false}, {16384, true, false},  {16384, false, true},  {4093, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "piece " << c.piece << (c.inflate ? " inflated" : "")
                                          << (c.mismatch ? " mismatch" : ""));
        const std::string target = dir.File("out" + std::to_string(n++));
        orn::FileSink sink;
        ASSERT_EQ(sink.Open(target, c.inflate, 0), orn::FileSink::OK);
        ASSERT_EQ(WriteIn(sink, c.inflate ? packed : body, c.piece), orn::FileSink::OK);
        EXPECT_EQ(sink.Written(), static_cast<std::int64_t>(body.size()));
        EXPECT_EQ(sink.Finish(c.mismatch ? otherMd5 : md5),
                  c.mismatch ? orn::FileSink::CHECKSUM_MISMATCH : orn::FileSink::OK);
        EXPECT_EQ(sink.Md5Digest(), md5);
        EXPECT_EQ(orn_test::Exists(target), !c.mismatch);
        if (!c.mismatch) EXPECT_TRUE(orn_test::ReadFile(target) == body);
        EXPECT_TRUE(orn_test::PartialFiles(dir.Path().string()).empty());
    }
}

// A sink stopped while earlier blocks still wait for their hash (by Abort, by its destruction, by a write
// past its cap) ends at once without its partial file, and the same sink opens and verifies the next file.
TEST(FileSinkThreads, AStopWhileBlocksWaitForTheirHashLeavesNothing) {
    orn_test::TempDir dir;
    const std::string body = LongBytes(std::size_t{4} << 20);
    const std::string target = dir.File("out");
    {
        orn::FileSink dropped;
        ASSERT_EQ(dropped.Open(target, false, 0), orn::FileSink::OK);
        ASSERT_EQ(WriteIn(dropped, body, 16384), orn::FileSink::OK);
    }
    EXPECT_TRUE(orn_test::PartialFiles(dir.Path().string()).empty()) << "destroyed mid-way";
    orn::FileSink sink;
    ASSERT_EQ(sink.Open(target, false, 0), orn::FileSink::OK);
    ASSERT_EQ(WriteIn(sink, body, 16384), orn::FileSink::OK);
    sink.Abort();
    EXPECT_TRUE(orn_test::PartialFiles(dir.Path().string()).empty()) << "aborted";
    EXPECT_EQ(sink.Finish(orn::Md5Hex(body)), orn::FileSink::WRITE_ERROR) << "nothing left to finish";
    ASSERT_EQ(sink.Open(target, false, static_cast<std::int64_t>(body.size()) - 1), orn::FileSink::OK);
    EXPECT_EQ(WriteIn(sink, body, 16384), orn::FileSink::TOO_LARGE);
    sink.Abort();
    EXPECT_TRUE(orn_test::PartialFiles(dir.Path().string()).empty()) << "over its cap";
    ASSERT_EQ(sink.Open(target, false, 0), orn::FileSink::OK);
    ASSERT_EQ(WriteIn(sink, body, 65536), orn::FileSink::OK);
    EXPECT_EQ(sink.Finish(orn::Md5Hex(body)), orn::FileSink::OK);
    EXPECT_TRUE(orn_test::ReadFile(target) == body);
    EXPECT_TRUE(orn_test::PartialFiles(dir.Path().string()).empty());
}

// Bodies at and beside the edges of the sink's 256 KiB blocks, written in a transfer's pieces: each file and
// digest is the body's own.
TEST(FileSinkThreads, BodiesAtBlockEdgesAreWrittenAndHashedWhole) {
    orn_test::TempDir dir;
    constexpr std::size_t kBlock = std::size_t{1} << 18;
    const std::string all = LongBytes(2 * kBlock + 1);
    int n = 0;
    for (std::size_t size : {kBlock - 1, kBlock, kBlock + 1, 2 * kBlock, 2 * kBlock + 1}) {
        SCOPED_TRACE(size);
        const std::string body = all.substr(0, size);
        const std::string target = dir.File("out" + std::to_string(n++));
        orn::FileSink sink;
        ASSERT_EQ(sink.Open(target, false, 0), orn::FileSink::OK);
        ASSERT_EQ(WriteIn(sink, body, 16384), orn::FileSink::OK);
        EXPECT_EQ(sink.Finish(orn::Md5Hex(body)), orn::FileSink::OK);
        EXPECT_TRUE(orn_test::ReadFile(target) == body);
    }
}

// A disk that refuses the bytes (here a file size limit) fails the file as a write error, with or without a
// digest, for a file shorter than a hash block or many blocks long, written in pieces or whole: at a write or
// at Finish, never lost; the caller's abort then leaves nothing.
TEST(FileSinkThreads, AWriteTheDiskRefusesIsAWriteErrorWithOrWithoutADigest) {
    orn_test::TempDir dir;
    const std::string body = LongBytes(std::size_t{4} << 20);
    struct Case {
        bool digest;
        std::size_t size;
        std::size_t piece;
    };
    const Case cases[] = {
        {true, body.size(), 16384},  {true, body.size(), body.size()}, {true, 200000, 16384},
        {false, body.size(), 16384}, {false, 200000, 200000},
    };
    orn_test::FileSizeLimit limit(100000);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.digest ? "digest " : "no digest ") << c.size << " in " << c.piece);
        const std::string bytes = body.substr(0, c.size);
        const std::string target = dir.File("out" + std::to_string(n++));
        orn::FileSink sink;
        ASSERT_EQ(sink.Open(target, false, 0, c.digest), orn::FileSink::OK);
        orn::FileSink::Result r = WriteIn(sink, bytes, c.piece);
        if (r == orn::FileSink::OK) {
            r = sink.Finish(c.digest ? orn::Md5Hex(bytes) : std::string());
        } else {
            sink.Abort();
        }
        EXPECT_EQ(r, orn::FileSink::WRITE_ERROR);
        EXPECT_FALSE(orn_test::Exists(target));
        EXPECT_TRUE(orn_test::PartialFiles(dir.Path().string()).empty());
    }
}

} // namespace
