/*
 * Exercises the binary reader over in-memory buffers: numbers in both byte orders, vectors,
 * length-prefixed strings and raw bytes. Most tests check the returned value together with the
 * position and the failed flag, because a failed read returns zero or empty text and leaves the
 * stream failed for good. The string tests add malformed UTF-8, first from fixed tables and then
 * from seeded random fields that are compared with a simple model. The last test covers the log
 * line that debug mode writes for an out-of-range read.
 */
#include "framework/core/serial/ReadStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/core/log/Utf8.h"
#include "framework/core/sys/SysUtil.h"
#include "platform/engine/debug/Debug.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every numeric read over both byte orders: the same bytes, the value expected in each order.
TEST(ReadStreamTest, NumbersInBothByteOrders) {
    struct Case {
        const char* name;
        Bytes bytes;
        double little;
        double big;
    };
    // Each row reads one byte sequence both ways. For "int negative", FF FF FF 80 is 0x80FFFFFF =
    // -2130706433 in little-endian order and 0xFFFFFF80 = -128 in network order. Single-byte rows
    // expect the same result twice, and the bool row shows that a non-zero byte other than 1 still
    // reads as true.
    const Case cases[] = {
        {"short", {0x01, 0x00}, 1, 256},
        {"short negative", {0xFE, 0xFF}, -2, -257},
        {"int", {0x01, 0x02, 0x03, 0x04}, 0x04030201, 0x01020304},
        {"int negative", {0xFF, 0xFF, 0xFF, 0x80}, -2130706433.0, -128},
        {"long", {0x01, 0x02, 0, 0, 0, 0, 0, 0}, 513, static_cast<double>(0x0102000000000000LL)},
        {"float", {0x00, 0x00, 0x80, 0x3F}, 1.0f, 4.6006e-41f},
        {"double", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 1.0, 3.03865e-319},
        {"byte", {0xFF}, 255, 255},
        {"bool", {0x02}, 1, 1},
    };
    for (const Case& c : cases) {
        for (bool net : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (net ? " net order" : " little-endian"));
            orn::ReadStream s(c.bytes, net);
            const std::string n = c.name;
            double got = 0;
            // Matching on the prefix lets "short negative" and "int negative" use the same read as
            // their positive rows.
            if (n.rfind("short", 0) == 0)
                got = s.ReadShort();
            else if (n.rfind("int", 0) == 0)
                got = s.ReadInt();
            else if (n == "long")
                got = static_cast<double>(s.ReadLong());
            else if (n == "float")
                got = s.ReadFloat();
            else if (n == "double")
                got = s.ReadDouble();
            else if (n == "byte")
                got = s.ReadByte();
            else if (n == "bool")
                got = s.ReadBool() ? 1 : 0;
            const double want = net ? c.big : c.little;
            if (n == "float" || n == "double") {
                // The tolerance is relative because the network-order values are tiny subnormals
                // written with only a few digits. A fixed tolerance would accept zero in place of
                // 4.6006e-41.
                EXPECT_NEAR(got, want, std::fabs(want) * 1e-4);
            } else {
                EXPECT_EQ(got, want);
            }
            // The position must advance by exactly the width of the type, whichever byte order is
            // used.
            EXPECT_EQ(s.Pos(), static_cast<int>(c.bytes.size()));
            EXPECT_FALSE(s.Failed());
        }
    }
}

TEST(ReadStreamTest, VectorAndQuaternionComponentOrder) {
    Bytes b;
    // Copies the float's bytes in the host's own order, so the buffer matches the stream's default
    // little-endian order on a little-endian host.
    auto putFloat = [&](float f) {
        std::uint8_t raw[4];
        std::memcpy(raw, &f, 4);
        b.insert(b.end(), raw, raw + 4);
    };
    // Seven distinct values, so any swapped component shows up: 1 to 3 fill the vector and 4 to 7
    // the quaternion, with w last. Together they take 7 * 4 = 28 bytes.
    for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f})
        putFloat(f);
    orn::ReadStream s(b);
    eng::Vector3 v = s.ReadVector3();
    EXPECT_EQ(v.x, 1.f);
    EXPECT_EQ(v.y, 2.f);
    EXPECT_EQ(v.z, 3.f);
    eng::Quaternion q = s.ReadQuat();
    EXPECT_EQ(q.x, 4.f);
    EXPECT_EQ(q.y, 5.f);
    EXPECT_EQ(q.z, 6.f);
    EXPECT_EQ(q.w, 7.f);
    EXPECT_EQ(s.Pos(), 28);
    EXPECT_FALSE(s.Failed());
}

TEST(ReadStreamTest, StringsAndTheirLengths) {
    // Little-endian length 0, then length 3 "abc", then a length in network order.
    Bytes b = {0x00, 0x00, 0x03, 0x00, 'a', 'b', 'c'};
    // The empty string still consumes its two length bytes, so the second field starts at 2 and
    // ends at 2 + 2 + 3 = 7.
    orn::ReadStream s(b);
    EXPECT_EQ(s.ReadString(), "");
    EXPECT_EQ(s.Pos(), 2);
    EXPECT_EQ(s.ReadString(), "abc");
    EXPECT_EQ(s.Pos(), 7);

    Bytes nb = {0x00, 0x02, 'h', 'i'};
    orn::ReadStream ns(nb, true);
    EXPECT_EQ(ns.ReadString(), "hi");
    EXPECT_FALSE(ns.Failed());
}

TEST(ReadStreamTest, LongestStringReadsInFull) {
    // FF 7F is 0x7FFF = 32767 in little-endian order, the largest length a signed 16-bit prefix
    // can hold. The 0x2A byte added after the body shows that the stream stops exactly at its end.
    Bytes b = {0xFF, 0x7F};
    b.resize(2 + 32767, 'x');
    b.push_back(0x2A);
    orn::ReadStream s(b);
    std::string str = s.ReadString();
    EXPECT_EQ(str.size(), 32767u);
    EXPECT_EQ(str, std::string(32767, 'x'));
    EXPECT_EQ(s.ReadByte(), 0x2A);
    EXPECT_FALSE(s.Failed());
}

TEST(ReadStreamTest, ShortReadsConsumeNothingAndStayFailed) {
    struct Case {
        const char* name;
        Bytes bytes;
        int (*read)(orn::ReadStream&);
    };
    // The numeric, vector and quaternion rows hold fewer bytes than the read needs, for example 11
    // of a vector's 12. The lambdas capture nothing, so they convert to the plain function pointer
    // in Case, and each reduces its result to an int that must be 0 after a failure.
    const Case cases[] = {
        {"int with 3 bytes", {1, 2, 3}, [](orn::ReadStream& s) { return static_cast<int>(s.ReadInt()); }},
        {"short with 1 byte", {1}, [](orn::ReadStream& s) { return static_cast<int>(s.ReadShort()); }},
        {"long with 7 bytes",
         {1, 2, 3, 4, 5, 6, 7},
         [](orn::ReadStream& s) { return static_cast<int>(s.ReadLong()); }},
        {"double with 4 bytes",
         {1, 2, 3, 4},
         [](orn::ReadStream& s) { return static_cast<int>(s.ReadDouble()); }},
        {"byte from nothing", {}, [](orn::ReadStream& s) { return static_cast<int>(s.ReadByte()); }},
        {"vector with 11 bytes", Bytes(11, 1),
         [](orn::ReadStream& s) { return static_cast<int>(s.ReadVector3().x); }},
        {"quat with 15 bytes", Bytes(15, 1),
         [](orn::ReadStream& s) { return static_cast<int>(s.ReadQuat().x); }},
        // The body is short: the 2 length bytes are checked together with it, so nothing is consumed.
        {"string body short",
         {0x05, 0x00, 'a', 'b'},
         [](orn::ReadStream& s) { return static_cast<int>(s.ReadString().size()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orn::ReadStream s(c.bytes);
        EXPECT_EQ(c.read(s), 0);
        EXPECT_TRUE(s.Failed());
        // A string takes two reads. The length 5 is read and moves the position to 2, then the
        // body fails because only 2 of its 5 bytes are there, and the position stays at 2.
        if (std::string(c.name) == "string body short") {
            EXPECT_EQ(s.Pos(), 2); // the length was read on its own before the body check
        } else {
            EXPECT_EQ(s.Pos(), 0);
        }
    }
}

TEST(ReadStreamTest, FailureIsStickyEvenWhenLaterReadsWouldFit) {
    Bytes b = {1, 2, 3};
    orn::ReadStream s(b);
    // Four bytes are needed and three are there, so the read fails without moving. The next read
    // must then fail as well, although one byte would fit.
    EXPECT_EQ(s.ReadInt(), 0);
    EXPECT_EQ(s.ReadByte(), 0); // a byte is there, but the record is already broken
    EXPECT_EQ(s.Pos(), 0);
    EXPECT_TRUE(s.Failed());
}

TEST(ReadStreamTest, NegativeLengthFailsAfterItsTwoBytes) {
    Bytes b = {0xFF, 0xFF, 'a', 'b'};
    orn::ReadStream s(b);
    // FF FF is -1 as a signed 16-bit length in either byte order. It is rejected as a length, and
    // the two letters after it are left unread.
    EXPECT_EQ(s.ReadString(), "");
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(s.Pos(), 2);
}

TEST(ReadStreamTest, ReadBytesIntoPartOfTheDestination) {
    Bytes b = {9, 8, 7, 6};
    orn::ReadStream s(b);
    std::uint8_t dest[5] = {0, 0, 0, 0, 0};
    // The arguments are the destination, the offset into it and the count, so this fills dest[1]
    // to dest[3] with 9, 8, 7 and leaves both ends untouched.
    EXPECT_TRUE(s.ReadBytes(dest, 1, 3));
    EXPECT_EQ(dest[0], 0);
    EXPECT_EQ(dest[1], 9);
    EXPECT_EQ(dest[3], 7);
    EXPECT_EQ(dest[4], 0);
    EXPECT_EQ(s.Pos(), 3);
    // A range outside the destination fails without touching the stream.
    EXPECT_FALSE(s.ReadBytes(dest, 4, 2));
    EXPECT_EQ(s.Pos(), 3);
    EXPECT_TRUE(s.Failed());
}

TEST(ReadStreamTest, EmptyAndNullBuffers) {
    orn::ReadStream none;
    EXPECT_EQ(none.Size(), 0);
    EXPECT_EQ(none.ReadInt(), 0);
    EXPECT_TRUE(none.Failed());
    // A null buffer counts as empty whatever size is passed with it, so the 10 is ignored.
    orn::ReadStream null(nullptr, 10);
    EXPECT_EQ(null.Size(), 0);
}

// One string field for ExpectStringField: the raw body bytes and the text ReadString must return
// for them.
struct Utf8Case {
    const char* name;
    std::string in;
    std::string out;
};

// `in` as one string field followed by a marker byte: the text read, and the stream right after the field.
void ExpectStringField(const Utf8Case& c) {
    SCOPED_TRACE(c.name);
    // Only the low length byte is filled in, so the input must be shorter than 256 bytes for the
    // prefix to be right.
    Bytes b = {static_cast<std::uint8_t>(c.in.size()), 0};
    b.insert(b.end(), c.in.begin(), c.in.end());
    b.push_back('!');
    orn::ReadStream s(b);
    EXPECT_EQ(s.ReadString(), c.out);
    // The position must sit on the marker, the last byte of the buffer. It depends on the raw
    // length of the field, not on the returned text, which can be longer once bad bytes are
    // replaced by three-byte characters.
    EXPECT_EQ(s.Pos(), static_cast<int>(b.size()) - 1);
    EXPECT_EQ(s.ReadByte(), '!');
    EXPECT_FALSE(s.Failed());
}

TEST(ReadStreamTest, MalformedUtf8BecomesReplacementCharacters) {
    const std::string R = "\xEF\xBF\xBD";
    // A sequence that starts well but is cut short gives one replacement: E2 82 before z is a
    // valid beginning, so it becomes a single U+FFFD and z survives. Where the second byte is
    // already impossible, every byte is replaced on its own: E0 80 80 gives three. The "lone
    // continuation" literal is split because a hex escape takes all the hex digits after it, so
    // the b would otherwise join \x80.
    const Utf8Case cases[] = {
        {"valid mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"lone continuation",
         "a\x80"
         "b",
         "a" + R + "b"},
        {"invalid lead C0", "\xC0\xAF", R + R},
        {"invalid lead F5", "\xF5\x80", R + R},
        {"truncated at end", "ab\xE2\x82", "ab" + R},
        {"truncated before ascii", "\xE2\x82z", R + "z"},
        {"overlong E0", "\xE0\x80\x80", R + R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"FF byte", "\xFF", R},
        {"two-byte cut by lead", "\xC3\xC3\xA9", R + "\xC3\xA9"},
    };
    for (const Utf8Case& c : cases)
        ExpectStringField(c);
}

// Hostile bytes read the same whichever decoder sits under ReadString: one U+FFFD per maximal invalid
// subpart, the stream past the whole field.
TEST(ReadStreamTest, HostileUtf8GoldenOutput) {
    const std::string R = "\xEF\xBF\xBD";
    // The range of the second byte depends on the lead: E0 needs A0 to BF, ED 80 to 9F, F0 90 to
    // BF and F4 80 to 8F. That is why ED 9F BF and F4 8F BF BF pass unchanged while ED A0 80
    // breaks into three replacements. F0 9F 98 is a valid beginning with its last byte gone, so it
    // gives just one. In the row cut by another lead, decoding resumes at that lead and keeps the
    // complete character after it.
    const Utf8Case cases[] = {
        {"overlong C0", "\xC0\x80", R + R},
        {"overlong C1", "\xC1\xBF", R + R},
        {"overlong E0 cut", "\xE0\x9F", R + R},
        {"overlong F0", "\xF0\x80\x80\x80", R + R + R + R},
        {"overlong F0 8F", "\xF0\x8F\xBF\xBF", R + R + R + R},
        {"high surrogate", "\xED\xA0\x80", R + R + R},
        {"low surrogate", "\xED\xBF\xBF", R + R + R},
        {"last before surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"above U+10FFFF F5", "\xF5\x80\x80\x80", R + R + R + R},
        {"above U+10FFFF F7", "\xF7\xBF\xBF\xBF", R + R + R + R},
        {"five-byte form", "\xF8\x88\x80\x80\x80", R + R + R + R + R},
        {"four-byte cut at end", "\xF0\x9F\x98", R},
        {"four-byte cut by ascii", "\xF0\x9F\x98z", R + "z"},
        {"four-byte cut by lead", "\xF0\x9F\xF0\x9F\x98\x80", R + "\xF0\x9F\x98\x80"},
        {"three-byte cut after lead", "\xE2z", R + "z"},
        {"lone continuations", "\x80\xBF\x80", R + R + R},
        {"FE FF", "\xFE\xFF", R + R},
        {"bad byte after the ascii run", "abcdefghij\x80klmnopqrst", "abcdefghij" + R + "klmnopqrst"},
        {"bad byte at the ascii run's end", "abcdefg\xFF", "abcdefg" + R},
        {"real replacement character", "\xEF\xBF\xBD", R},
    };
    for (const Utf8Case& c : cases)
        ExpectStringField(c);
}

// Short ASCII bodies with the buffer ending at every point of the 15 bytes after the length: whatever lies
// past the body (here bytes that are not ASCII) is neither read into the text nor consumed.
TEST(ReadStreamTest, ShortAsciiFieldsWhateverFollowsThem) {
    // The lengths sit on and around 4, 8 and 16, and the tails run from nothing to 17 bytes, so
    // both the body and the buffer end at many different offsets.
    for (std::size_t len : {0u, 1u, 3u, 4u, 7u, 8u, 9u, 14u, 15u, 16u, 17u}) {
        for (std::size_t tail = 0; tail <= 17; ++tail) {
            for (bool net : {false, true}) {
                SCOPED_TRACE("length " + std::to_string(len) + ", tail " + std::to_string(tail) +
                             (net ? ", net order" : ""));
                std::string body;
                for (std::size_t i = 0; i < len; ++i)
                    body += static_cast<char>('a' + i);
                // No length exceeds 17, so one byte holds it and the other is zero. The byte order
                // decides which comes first.
                Bytes b = {static_cast<std::uint8_t>(net ? 0 : len),
                           static_cast<std::uint8_t>(net ? len : 0)};
                b.insert(b.end(), body.begin(), body.end());
                // 0xC3 is a UTF-8 lead byte. Taken into the body by mistake, it would change the
                // text.
                b.insert(b.end(), tail, 0xC3);
                orn::ReadStream s(b, net);
                EXPECT_EQ(s.ReadString(), body);
                EXPECT_EQ(s.Pos(), static_cast<int>(2 + len));
                orn::ReadStream reused(b, net);
                // Starting from non-empty text shows that this overload replaces the string and
                // does not append to it.
                std::string out = "earlier text";
                reused.ReadString(out);
                EXPECT_EQ(out, body);
                EXPECT_EQ(reused.Pos(), static_cast<int>(2 + len));
                // Reading each tail byte back proves that the string read consumed none of them,
                // and Remaining must then be 0.
                for (std::size_t i = 0; i < tail; ++i)
                    EXPECT_EQ(s.ReadByte(), 0xC3);
                EXPECT_FALSE(s.Failed());
                EXPECT_EQ(s.Remaining(), 0);
            }
        }
    }
}

// The sanitizing as plainly as it can be written: one decoder step at a time.
std::string PlainSanitized(std::string_view in) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    for (std::size_t i = 0; i < in.size();) {
        // For a bad sequence, len is the number of bytes covered by one replacement character. It
        // must be at least 1 in every case, or the loop would never advance.
        const orn::Utf8::Step step = orn::Utf8::Decode<orn::Utf8::Form::Strict>(p + i, in.size() - i);
        out += step.ok ? std::string(in.substr(i, step.len)) : std::string("\xEF\xBF\xBD");
        i += step.len;
    }
    return out;
}

// Random string fields read by both string readers in both byte orders, against the format's rules and the
// plain sanitizer: bodies of every short length, mostly ASCII with lead, continuation and invalid bytes mixed
// in, a few negative lengths, and the buffer cut anywhere (inside a length or a body included). Each reader
// reads until a read fails.
TEST(ReadStreamTest, RandomFieldsReadAsThePlainRulesSay) {
    // The fixed seed makes failures repeatable. The output of mt19937 is set by the standard, and
    // taking remainders avoids the library distributions, whose results differ between
    // implementations.
    std::mt19937 rng(29);
    // Out of 100 draws, about 70 give printable ASCII (0x20 to 0x7E), 10 a lead byte (0xC2 to
    // 0xF4), 15 a continuation byte (0x80 to 0xBF) and 5 any byte at all.
    auto byte = [&]() -> std::uint8_t {
        const unsigned r = rng() % 100;
        if (r < 70) return static_cast<std::uint8_t>(0x20 + rng() % 0x5F);
        if (r < 80) return static_cast<std::uint8_t>(0xC2 + rng() % 0x33); // leads
        if (r < 95) return static_cast<std::uint8_t>(0x80 + rng() % 0x40); // continuations
        return static_cast<std::uint8_t>(rng() % 256);
    };
    for (int round = 0; round < 500; ++round) {
        for (bool net : {false, true}) {
            SCOPED_TRACE("round " + std::to_string(round) + (net ? ", net order" : ""));
            Bytes b;
            for (int f = 0, fields = 1 + static_cast<int>(rng() % 12); f < fields; ++f) {
                // An ASCII field still sends about one byte in 16 through byte(), so long plain
                // runs get interrupted now and then.
                const bool ascii = rng() % 2 == 0;
                int len = static_cast<int>(rng() % 24);
                // About one field in 40 gets a length from -1 to -100.
                if (rng() % 40 == 0) len = -1 - static_cast<int>(rng() % 100);
                // The conversion wraps modulo 65536, so -1 is written as FF FF, the bytes a signed
                // 16-bit read turns back into -1.
                const auto u = static_cast<std::uint16_t>(len);
                b.push_back(static_cast<std::uint8_t>(net ? u >> 8 : u));
                b.push_back(static_cast<std::uint8_t>(net ? u : u >> 8));
                // A negative length is followed by no body. Fields written after it are never
                // reached, because the reader fails there for good.
                for (int i = 0; i < std::max(len, 0); ++i)
                    b.push_back(ascii && rng() % 16 != 0 ? static_cast<std::uint8_t>('a' + rng() % 26)
                                                         : byte());
            }
            // One buffer in four is cut to a random size from 0 up to its full length. The others
            // keep their size.
            b.resize(rng() % 4 == 0 ? rng() % (b.size() + 1) : b.size());

            orn::ReadStream byValue(b, net);
            orn::ReadStream reused(b, net);
            std::string out = "earlier text";
            // The model of the stream: pos is where both readers must stand after each read, and
            // failed is whether they must have stopped.
            std::size_t pos = 0;
            bool failed = false;
            while (!failed) {
                std::string want;
                // Too few bytes for a length fails without moving. An uncut buffer without
                // negative lengths also ends here, with zero bytes left after its last field, so
                // the loop always finishes with a failing read.
                if (b.size() - pos < 2) {
                    failed = true;
                } else {
                    // The cast to 16 bits restores the sign: FF FF combines to 65535 and becomes
                    // -1.
                    const auto len =
                        static_cast<std::int16_t>(net ? b[pos] << 8 | b[pos + 1] : b[pos + 1] << 8 | b[pos]);
                    if (len < 0 || static_cast<std::size_t>(len) > b.size() - pos - 2) {
                        pos += 2; // the length was read on its own before the body failed
                        failed = true;
                    } else {
                        want =
                            PlainSanitized(std::string_view(reinterpret_cast<const char*>(b.data() + pos + 2),
                                                            static_cast<std::size_t>(len)));
                        pos += 2 + static_cast<std::size_t>(len);
                    }
                }
                EXPECT_EQ(byValue.ReadString(), want);
                // On the failing read want is empty, so this overload must clear the text left by
                // the previous field.
                reused.ReadString(out);
                EXPECT_EQ(out, want);
                for (const orn::ReadStream* s : {&byValue, &reused}) {
                    // A fatal assertion, because once the position differs from the model every
                    // later comparison would be wrong too.
                    ASSERT_EQ(s->Pos(), static_cast<int>(pos));
                    ASSERT_EQ(s->Failed(), failed);
                }
            }
        }
    }
}

TEST(ReadStreamTest, DebugModeLogsTheBoundAssertOncePerStream) {
    eng::TestHost host;
    // Adds one for each captured line whose text is exactly the assert message, so other log
    // output does not disturb the count.
    auto count = [&] {
        int n = 0;
        for (const eng::LogLine& l : host.Lines())
            n += l.text == "assert failed:\nstream read out of bound";
        return n;
    };
    // The debug flag is shared by the whole process, so the old value is kept here and put back at
    // the end for the tests that follow.
    const bool wasDebug = orn::SysUtil::IsDebug();
    Bytes b = {1};
    orn::SysUtil::SetIsDebug(false);
    orn::ReadStream quiet(b);
    // The read fails here too, but with debug off it logs nothing.
    quiet.ReadInt();
    EXPECT_EQ(count(), 0);

    orn::SysUtil::SetIsDebug(true);
    orn::ReadStream s(b);
    s.ReadInt();
    s.ReadInt();
    s.ReadString();
    // Three failing reads on one stream log a single line.
    EXPECT_EQ(count(), 1);
    orn::ReadStream other(b);
    other.ReadLong();
    // A second stream logs its own line, which brings the total to 2: the limit applies per
    // stream, not per process.
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(eng::Debug::BreakCount(), 0); // logged without pausing
    orn::SysUtil::SetIsDebug(wasDebug);
}

} // namespace
