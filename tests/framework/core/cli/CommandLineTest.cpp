#include "framework/core/cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orn::cli::CommandLine;

struct Values {
    bool flag = false;
    double seconds = 60;
    double timeout = 180;
    long frames = 600;
    std::string pilot = "rank-match";
    std::string file;
};

CommandLine Table(Values& v) {
    CommandLine cl("prog", "[options]");
    cl.Flag("--realtime", "pace frames on the clock", v.flag)
        .Number("--regular-seconds", "S", "regular time", v.seconds, 0, 3600, true)
        .Number("--match-timeout", "S", "cap of the match", v.timeout, 0, 180, true)
        .Whole("--frames", "N", "frames to run", v.frames, 0, 1000000)
        .Choice("--pilot", "NAME", "the scripted user", v.pilot,
                {"home-tour", "rank-match", "quick-match", "fte"})
        .Text("--snapshot-png", "FILE", "picture", v.file);
    return cl;
}

CommandLine::Result ParseArgs(const CommandLine& cl, std::vector<const char*> args) {
    args.insert(args.begin(), "prog");
    return cl.Parse(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, RefusedValuesNameTheValueAndWhatIsAllowed) {
    struct Case {
        std::vector<const char*> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--pilot", "foo"}, "prog: --pilot: \"foo\" is not one of home-tour, rank-match, quick-match, fte"},
        {{"--match-timeout", "200"}, "prog: --match-timeout: 200 is above the limit of 180"},
        {{"--match-timeout", "0"}, "prog: --match-timeout: 0 is not above 0"},
        {{"--regular-seconds", "abc"}, "prog: --regular-seconds: \"abc\" is not a number"},
        {{"--regular-seconds", "nan"}, "prog: --regular-seconds: \"nan\" is not a number"},
        {{"--regular-seconds", "inf"}, "prog: --regular-seconds: \"inf\" is not a number"},
        {{"--regular-seconds", "1e999"}, "prog: --regular-seconds: \"1e999\" is not a number"},
        {{"--regular-seconds", ""}, "prog: --regular-seconds: \"\" is not a number"},
        {{"--regular-seconds", "5s"}, "prog: --regular-seconds: \"5s\" is not a number"},
        {{"--frames", "-1"}, "prog: --frames: -1 is below the minimum of 0"},
        {{"--frames", "1.5"}, "prog: --frames: \"1.5\" is not a whole number"},
        {{"--frames", "99999999999999999999"},
         "prog: --frames: \"99999999999999999999\" is not a whole number"},
        {{"--snapshot-png", ""}, "prog: --snapshot-png: needs a non-empty value"},
        {{"--pilot"}, "prog: --pilot: needs a value (NAME)"},
        {{"--realtime=1"}, "prog: --realtime: takes no value"},
        {{"--bogus"}, "prog: \"--bogus\" is not an option (prog --help lists them)"},
        {{"rank-match"}, "prog: \"rank-match\" is not an option (prog --help lists them)"},
    };
    for (const Case& c : cases) {
        Values v;
        const CommandLine::Result r = ParseArgs(Table(v), c.args);
        ASSERT_EQ(r.kind, CommandLine::Result::Kind::Error) << c.error;
        // One line: the refusal, then where the options are listed.
        EXPECT_EQ(r.error.substr(0, c.error.size()), c.error);
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
}

TEST(CommandLineTest, TakesValuesInBothFormsAndLeavesDefaultsOtherwise) {
    Values v;
    const CommandLine cl = Table(v);
    ASSERT_TRUE(ParseArgs(cl, {"--realtime", "--pilot=fte", "--match-timeout", "180", "--frames", "0"}).Ok());
    EXPECT_TRUE(v.flag);
    EXPECT_EQ(v.pilot, "fte");
    EXPECT_EQ(v.timeout, 180);
    EXPECT_EQ(v.frames, 0);
    EXPECT_EQ(v.seconds, 60); // untouched
    // A refused value leaves the earlier one.
    EXPECT_FALSE(ParseArgs(cl, {"--pilot", "nope"}).Ok());
    EXPECT_EQ(v.pilot, "fte");
    EXPECT_EQ(ParseArgs(cl, {"--frames", "bad", "--help"}).kind, CommandLine::Result::Kind::Error);
    EXPECT_EQ(ParseArgs(cl, {"-h", "--frames", "bad"}).kind, CommandLine::Result::Kind::Help);
}

TEST(CommandLineTest, HelpStartsWithUsageAndListsEveryOptionWhole) {
    Values v;
    CommandLine cl = Table(v);
    const std::string long_note = "  turf: a turf match where every update paints the tiles under the moving "
                                  "tanks and counts each camp's "
                                  "tiles, which the score line shows at the end of the match";
    cl.Notes("scripts:\n" + long_note);
    const std::string help = cl.Help();
    EXPECT_EQ(help.rfind("usage: prog [options]\n", 0), 0u) << help;
    for (const char* name : {"--realtime", "--regular-seconds S", "--match-timeout S", "--frames N",
                             "--pilot NAME", "--snapshot-png FILE", "--help, -h"})
        EXPECT_NE(help.find(std::string("\n  ") + name), std::string::npos) << name;
    EXPECT_NE(help.find("(one of home-tour, rank-match, quick-match, fte)"), std::string::npos) << help;
    // Wrapped, never cut: every word of the note is there and no line is over the width.
    std::string joined;
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t nl = help.find('\n', start);
        const std::string line = help.substr(start, nl - start);
        EXPECT_LE(line.size(), 100u) << line;
        joined +=
            line.substr(line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' ')) +
            " ";
        start = nl + 1;
    }
    EXPECT_NE(joined.find("counts each camp's tiles, which the score line shows at the end of the match"),
              std::string::npos)
        << help;
}

TEST(CommandLineTest, AnOptionListedTwiceIsAProgrammingError) {
    bool a = false;
    CommandLine cl("prog", "");
    cl.Flag("--x", "x", a);
    EXPECT_THROW(cl.Flag("--x", "again", a), std::logic_error);
}

} // namespace
