/*
 * Tests the parser that turns program arguments into typed variables, its error texts and its help
 * page. Most tests build one table of options bound to a Values object, parse a list of arguments
 * and then look at both the result and the bound fields. Number handling has its own tables,
 * because the same text can be taken by a double option and refused by a float one. A further test
 * runs a shell function on many inputs and expects the words the parser gives, so a change to
 * number rules or messages has to be made on both sides.
 */
#include "framework/core/cli/CommandLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using orn::cli::CommandLine;

// The options write straight into these fields, so a Values has to outlive the CommandLine built
// on it. The initial values are the defaults that stay when an option is not given.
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
    // The true after the limits makes the lower one exclusive: --match-timeout refuses 0 but takes
    // 180, while --frames, which has no such argument, takes 0.
    cl.Flag("--realtime", "pace frames on the clock", v.flag)
        .Number("--regular-seconds", "S", "regular time", v.seconds, 0, 3600, true)
        .Number("--match-timeout", "S", "cap of the match", v.timeout, 0, 180, true)
        .Whole("--frames", "N", "frames to run", v.frames, 0, 1000000)
        .Choice("--pilot", "NAME", "the scripted user", v.pilot,
                {"home-tour", "rank-match", "quick-match", "fte"})
        .Text("--snapshot-png", "FILE", "picture", v.file);
    return cl;
}

// Adds the program name in front, as main's argv has it, so that callers list just the options.
// There is no closing null pointer, so the end of the arguments is known from the count alone.
CommandLine::Result ParseArgs(const CommandLine& cl, std::vector<const char*> args) {
    args.insert(args.begin(), "prog");
    return cl.Parse(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, RefusedValuesNameTheValueAndWhatIsAllowed) {
    struct Case {
        std::vector<const char*> args;
        std::string error;
    };
    // A number too large for its type is still a number and is refused by the limit, as 1e999 and
    // the twenty nines show, whereas nan and inf are not accepted as numbers at all. A missing
    // value and an empty one also get different texts.
    const Case cases[] = {
        {{"--pilot", "foo"}, "prog: --pilot: \"foo\" is not one of home-tour, rank-match, quick-match, fte"},
        {{"--match-timeout", "200"}, "prog: --match-timeout: \"200\" is above the limit of 180"},
        {{"--match-timeout", "0"}, "prog: --match-timeout: \"0\" is not above 0"},
        {{"--regular-seconds", "abc"}, "prog: --regular-seconds: \"abc\" is not a number"},
        {{"--regular-seconds", "nan"}, "prog: --regular-seconds: \"nan\" is not a number"},
        {{"--regular-seconds", "inf"}, "prog: --regular-seconds: \"inf\" is not a number"},
        {{"--regular-seconds", "1e999"}, "prog: --regular-seconds: \"1e999\" is above the limit of 3600"},
        {{"--regular-seconds", ""}, "prog: --regular-seconds: \"\" is not a number"},
        {{"--regular-seconds", "5s"}, "prog: --regular-seconds: \"5s\" is not a number"},
        {{"--frames", "-1"}, "prog: --frames: \"-1\" is below the minimum of 0"},
        {{"--frames", "1.5"}, "prog: --frames: \"1.5\" is not a whole number"},
        {{"--frames", "99999999999999999999"},
         "prog: --frames: \"99999999999999999999\" is above the limit of 1000000"},
        {{"--snapshot-png", ""}, "prog: --snapshot-png: needs a non-empty value"},
        {{"--pilot"}, "prog: --pilot: needs a value (NAME)"},
        {{"--realtime=1"}, "prog: --realtime: takes no value"},
        {{"--bogus"}, "prog: \"--bogus\" is not an option (prog --help lists them)"},
        {{"rank-match"}, "prog: \"rank-match\" is not an option (prog --help lists them)"},
    };
    for (const Case& c : cases) {
        // A fresh table for each case, so nothing stored by one can affect the next.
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
    // A value may follow as the next argument or after an equals sign. 180 and 0 lie exactly on
    // inclusive limits of their options.
    ASSERT_TRUE(ParseArgs(cl, {"--realtime", "--pilot=fte", "--match-timeout", "180", "--frames", "0"}).Ok());
    EXPECT_TRUE(v.flag);
    EXPECT_EQ(v.pilot, "fte");
    EXPECT_EQ(v.timeout, 180);
    EXPECT_EQ(v.frames, 0);
    EXPECT_EQ(v.seconds, 60); // untouched
    // A refused value leaves the earlier one.
    EXPECT_FALSE(ParseArgs(cl, {"--pilot", "nope"}).Ok());
    EXPECT_EQ(v.pilot, "fte");
    // The first argument that ends the parse decides: the bad count stands before --help and gives
    // an error, while -h in front of the same bad count gives the help.
    EXPECT_EQ(ParseArgs(cl, {"--frames", "bad", "--help"}).kind, CommandLine::Result::Kind::Error);
    EXPECT_EQ(ParseArgs(cl, {"-h", "--frames", "bad"}).kind, CommandLine::Result::Kind::Help);
}

TEST(CommandLineTest, HelpStartsWithUsageAndListsEveryOptionWhole) {
    Values v;
    CommandLine cl = Table(v);
    // Longer than the 100 columns a help line may have, so it has to be wrapped.
    const std::string long_note = "  turf: a turf match where every update paints the tiles under the moving "
                                  "tanks and counts each camp's "
                                  "tiles, which the score line shows at the end of the match";
    cl.Notes("scripts:\n" + long_note);
    const std::string help = cl.Help();
    // rfind with position 0 can match at the very start alone, which makes it a starts-with check.
    EXPECT_EQ(help.rfind("usage: prog [options]\n", 0), 0u) << help;
    // The newline and two spaces tie each name to the start of a line, so a mention inside a
    // description does not count.
    for (const char* name : {"--realtime", "--regular-seconds S", "--match-timeout S", "--frames N",
                             "--pilot NAME", "--snapshot-png FILE", "--help, -h"})
        EXPECT_NE(help.find(std::string("\n  ") + name), std::string::npos) << name;
    EXPECT_NE(help.find("(one of home-tour, rank-match, quick-match, fte)"), std::string::npos) << help;
    // Wrapped, never cut: every word of the note is there and no line is over the width.
    std::string joined;
    std::size_t start = 0;
    // Undoes the wrapping: each line loses its indent and is joined to the next by one space, so
    // that a phrase broken over two lines can be found in one piece.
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

// Every value is named as given, a number is read in the type it is stored in, and what is taken is a
// finite value within the limits (the double's and the float's own table).
TEST(CommandLineTest, NumbersAreCheckedInTheirStoredType) {
    struct Case {
        const char* value;
        std::optional<double> asDouble; // taken by a double option in [0, 3600]: the value held
        std::optional<float> asFloat;   // taken by a float option in (0, 3600]
        const char* refusal;            // the float option's refusal, when it refuses
    };
    // Far above the largest double, yet made of plain digits. It must stay alive while the table
    // below is in use, since the table keeps a pointer into it.
    const std::string digits400(400, '9');
    // Between 2048 and 4096 floats lie 2^-12, about 0.000244, apart, so the halfway point above
    // 3600 is near 3600.000122. 3600.0001 is below it, rounds to 3600 and is taken; 3600.00013
    // rounds up to the next float and is refused. A null refusal on a refused value means that its
    // wording is not compared.
    const Case cases[] = {
        {"5", 5.0, 5.0f, nullptr},
        {"+5", 5.0, 5.0f, nullptr},
        {"1e3", 1000.0, 1000.0f, nullptr},
        {".5", 0.5, 0.5f, nullptr},
        {"5.", 5.0, 5.0f, nullptr},
        {"-5", std::nullopt, std::nullopt, "\"-5\" is not above 0"},
        {"-0", -0.0, std::nullopt, "\"-0\" is not above 0"},
        // Underflow is the rounded value, not junk: the double holds a subnormal or 0, the float 0.
        {"1e-310", 1e-310, std::nullopt, "\"1e-310\" is not above 0"},
        {"5e-324", 5e-324, std::nullopt, "\"5e-324\" is not above 0"},
        {"1e-400", 0.0, std::nullopt, "\"1e-400\" is not above 0"},
        {"1e-50", 1e-50, std::nullopt, "\"1e-50\" is not above 0"},
        // The float's smallest subnormal: taken by the float option, as itself.
        {"1.5e-45", 1.5e-45, std::numeric_limits<float>::denorm_min(), nullptr},
        // Above 3600 as a double, 3600 as a float.
        {"3600.0001", std::nullopt, 3600.0f, nullptr},
        {"3600.00013", std::nullopt, std::nullopt, "\"3600.00013\" is above the limit of 3600"},
        {"180.00000000000003", 180.00000000000003, 180.0f, nullptr},
        {"1e999", std::nullopt, std::nullopt, "\"1e999\" is above the limit of 3600"},
        {"-1e999", std::nullopt, std::nullopt, "\"-1e999\" is not above 0"},
        {digits400.c_str(), std::nullopt, std::nullopt, nullptr},
        {"0x10", std::nullopt, std::nullopt, "\"0x10\" is not a number"},
        {" 5", std::nullopt, std::nullopt, "\" 5\" is not a number"},
        {"5\n6", std::nullopt, std::nullopt, "\"5\\n6\" is not a number"},
        {"e5", std::nullopt, std::nullopt, "\"e5\" is not a number"},
        {"1e+", std::nullopt, std::nullopt, "\"1e+\" is not a number"},
        {"infinity", std::nullopt, std::nullopt, "\"infinity\" is not a number"},
        {"\"\\\x01", std::nullopt, std::nullopt, "\"\\\"\\\\\\x01\" is not a number"},
    };
    for (const Case& c : cases) {
        // -1 lies outside both ranges, so no accepted value can produce it. For the float it shows
        // that a refusal stores nothing.
        double d = -1;
        float f = -1;
        CommandLine cl("prog", "");
        // 0 is excluded for --f alone, so -0 and values that shrink to 0 as a float pass --d but
        // not --f.
        cl.Number("--d", "S", "", d, 0, 3600).Number("--f", "S", "", f, 0.0f, 3600.0f, true);
        // The options are parsed in separate calls, so a value that --d refuses still reaches --f.
        const CommandLine::Result rd = ParseArgs(cl, {"--d", c.value});
        EXPECT_EQ(rd.Ok(), c.asDouble.has_value()) << c.value << ": " << rd.error;
        if (c.asDouble) {
            EXPECT_EQ(d, *c.asDouble) << c.value;
            // 0.0 and -0.0 compare equal, so the sign needs its own check to show that "-0" keeps
            // its minus.
            EXPECT_EQ(std::signbit(d), std::signbit(*c.asDouble)) << c.value;
        }
        const CommandLine::Result rf = ParseArgs(cl, {"--f", c.value});
        EXPECT_EQ(rf.Ok(), c.asFloat.has_value()) << c.value << ": " << rf.error;
        if (c.asFloat) EXPECT_EQ(f, *c.asFloat) << c.value;
        if (c.refusal) EXPECT_EQ(rf.error.rfind(std::string("prog: --f: ") + c.refusal, 0), 0u) << rf.error;
        // A newline inside the value, as in the 5\n6 case, has to appear escaped, or the message
        // would break into two lines.
        EXPECT_EQ(rd.error.find('\n'), std::string::npos) << rd.error;
        EXPECT_EQ(rf.error.find('\n'), std::string::npos) << rf.error;
        if (!rf.Ok()) EXPECT_EQ(f, -1) << c.value;
    }
}

// run.sh checks a match's seconds before anything is built, without the programs: it must take and refuse
// exactly what the parser does, in the same words.
std::optional<std::string> RunScriptCheck(const std::string& value) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's standard output becomes the write end of the pipe. The two original
        // descriptors are not needed after that.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        const std::string script = std::string(ORN_SOURCE_DIR) + "/tools/cli-number.sh";
        // The arguments after the command text become $0 and $1, so the path and the value reach
        // bash as data, and quotes, spaces or newlines in them need no escaping.
        execlp("bash", "bash", "-c", "source \"$0\" && cli_check_seconds \"$1\"", script.c_str(),
               value.c_str(), static_cast<char*>(nullptr));
        // Reached when execlp fails. _exit skips the exit handlers and the stdio buffers copied
        // from the parent, which could otherwise print pending test output twice.
        _exit(127);
    }
    // read reports the end of the data once no write end is open, so the parent has to close its
    // own or the loop below would never finish.
    close(fds[1]);
    std::string out;
    char buf[4096];
    // The pipe is emptied before waiting: a child blocked on a full pipe would never exit, and
    // waitpid would never return.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
    if (WEXITSTATUS(status) == 0) return std::string();
    if (WEXITSTATUS(status) != 1 || out.empty() || out.back() != '\n') return "(status " +
                                                                              std::to_string(WEXITSTATUS(status)) +
                                                                              ") " + out;
    out.pop_back();
    return out;
}

TEST(CommandLineTest, TheRunScriptsSecondsCheckAgreesWithTheParser) {
    const std::string digits400(400, '9');
    // This is 1e-400 written without an exponent: 399 zeros, then a 1 as the 400th decimal.
    const std::string small400 = "0." + std::string(399, '0') + "1";
    // 3600.0, 36e2 and 0.036e5 all equal the upper limit and are taken. The long exponent of zeros
    // ending in 1 is just -1, so that value is 0.1.
    const std::vector<std::string> values = {
        "60", "+5", "-5", "0", "-0", "1e3", "1E3", "3600", "3600.0", "36e2", "0.036e5", "3600.0001",
        // 3600 + 2^-13 rounds to 3600 as a float (a tie, to even); anything above it does not.
        "3600.0001220703125", "3600.00012207031251", "3601", "1e999", "1e99999999999", digits400,
        "180.00000000000003", "1e-50", "1e-310", "5e-324", "1e-400", small400, "1.5e-45", "1.4e-45",
        // 2^-150 rounds to 0 (a tie, to even); the least above it to the smallest subnormal.
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46",
        "7.006492321624085354618647916449580656401309709382578858785341419448955413429303007433190941810607910156251e-46",
        ".5", "5.", "0.5", "000060", "60e-0", "1e-0000000000000000000001",
        "", ".", "e5", "1e", "1e+", "--5", "5s", "0x10", "inf", "nan", " 5", "5 ", "5\n", "a\nb", "\t", "\"",
        "\\", "\x7f", "caf\xc3\xa9"};
    for (const std::string& v : values) {
        float f = 0;
        CommandLine cl("prog", "");
        cl.Number("--regular-seconds", "S", "", f, 0.0f, 3600.0f, true);
        const CommandLine::Result r = ParseArgs(cl, {"--regular-seconds", v.c_str()});
        std::string parser;
        // An accepted value leaves the string empty, just like the script's answer for exit code
        // 0, so the one comparison below covers both acceptance and wording.
        if (!r.Ok()) {
            const std::string head = "prog: --regular-seconds: ";
            // The script prints the refusal alone, so the option name in front and the hint about
            // --help behind are cut off before comparing. Searching from the end finds the hint
            // even if the quoted value contained the same text.
            const std::size_t tail = r.error.rfind(" (prog --help");
            ASSERT_EQ(r.error.rfind(head, 0), 0u) << r.error;
            parser = r.error.substr(head.size(), tail - head.size());
        }
        const std::optional<std::string> script = RunScriptCheck(v);
        ASSERT_TRUE(script.has_value()) << v;
        EXPECT_EQ(*script, parser) << CommandLine::Quoted(v);
    }
}

TEST(CommandLineTest, ARepeatedOptionReplacesTheEarlierOne) {
    Values v;
    const CommandLine cl = Table(v);
    // Both ways of writing a value may be mixed, and the later one wins. A repeated flag stays on
    // and does not toggle.
    ASSERT_TRUE(ParseArgs(cl, {"--pilot", "fte", "--regular-seconds", "5", "--pilot=home-tour", "--realtime",
                               "--realtime", "--regular-seconds", "7", "--snapshot-png", "a", "--snapshot-png",
                               "b"})
                    .Ok());
    EXPECT_EQ(v.pilot, "home-tour");
    EXPECT_EQ(v.seconds, 7);
    EXPECT_TRUE(v.flag);
    EXPECT_EQ(v.file, "b");
}

TEST(CommandLineTest, HelpKeepsANotesBlankAndAllSpaceLines) {
    Values v;
    CommandLine cl = Table(v);
    cl.Notes("first:\n\n   \n  last: item\n");
    std::string help;
    ASSERT_NO_THROW(help = cl.Help());
    // The line of three spaces comes out empty, like the blank one before it, while the indent of
    // the last line is kept. Starting the match at "this text" ties the notes to the end of the
    // option list.
    EXPECT_NE(help.find("this text\nfirst:\n\n\n  last: item\n"), std::string::npos) << help;
}

TEST(CommandLineTest, AnOptionListedTwiceIsAProgrammingError) {
    bool a = false;
    CommandLine cl("prog", "");
    cl.Flag("--x", "x", a);
    // The mistake is in the table and not in the user's input, so it throws while the table is
    // built and does not wait for a parse result.
    EXPECT_THROW(cl.Flag("--x", "again", a), std::logic_error);
}

} // namespace
