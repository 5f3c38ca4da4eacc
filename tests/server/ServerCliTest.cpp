// Runs the skarn-test-server executable as a new user would.
#include "server/TestServer.h"
#include "server/battle/BattleWorld.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the server executable as a child process and checks it from outside, through its exit
// code, its output, the ports file, HTTP requests and a raw push connection. Spawn ties the
// child's stdout to a pipe; the tests of a running server first wait for its "listening" line, and
// only then read the ports file and connect. They finish by sending SIGTERM, draining the pipe,
// closing it and collecting the exit code, in that order. Each of them keeps its files in a
// temporary directory of its own. POSIX leaves the declaration of environ to the program, and
// Spawn hands it to the child.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A pid of -1 means no child was started. Nothing is released automatically: whoever calls Spawn
// closes out and passes pid to Wait, or the descriptor and a zombie process remain.
struct Child {
    pid_t pid = -1;
    int out = -1; // read end of the child's stdout
};

// The first argument is both the program's path and its argv[0]; posix_spawn does not search PATH.
// If the pipe cannot be made, the default Child comes back, and the tests' check for a pid above 0
// catches it.
Child Spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // These actions run in the child: the pipe's write end becomes its stdout, and the read end,
    // which belongs to the parent, is closed.
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    // The pointers borrow from args, which outlives the call. The list must end with a null
    // pointer, and the const_cast is needed only because posix_spawn takes non-const strings.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Child c;
    // posix_spawn returns an error number instead of setting errno and leaves the pid unspecified
    // on failure, hence the reset to -1.
    if (posix_spawn(&c.pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to give up its copy of the write end. While it stayed open, the pipe would
    // never report its end and ReadLine with all set would block forever, even after the child's
    // exit.
    close(fds[1]);
    c.out = fds[0];
    return c;
}

// Reads the child's stdout up to the first line feed (blocking) or to its end.
std::string ReadLine(int fd, bool all = false) {
    std::string s;
    char ch;
    // Reading one byte at a time takes nothing beyond the line feed, so a later call continues
    // with the next line. End of file and a read error both end the loop and return what has
    // arrived.
    while (read(fd, &ch, 1) == 1) {
        s += ch;
        if (ch == '\n' && !all) break;
    }
    return s;
}

// Blocks until the child ends and reaps it. A child killed by a signal gives -1, so an expected 0
// after SIGTERM shows that the server caught the signal and exited by itself.
int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the first four bytes as a signed big-endian number: 00 00 00 0C is 12, FF FF FF F6 is -10.
// A shorter body gives -100. The bytes are widened to unsigned before shifting, so a high first
// byte does not shift into a sign bit.
int32_t Code(const std::string& body) {
    if (body.size() < 4) return -100;
    auto b = reinterpret_cast<const unsigned char*>(body.data());
    return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) |
                                b[3]);
}

TEST(ServerCli, HelpPrintsUsage) {
    Child c = Spawn({SKARN_TEST_SERVER_BIN, "--help"});
    ASSERT_GT(c.pid, 0);
    // Reads to the end before Wait, because a child blocked on a full pipe would never exit.
    std::string out = ReadLine(c.out, true);
    close(c.out);
    EXPECT_EQ(0, Wait(c.pid));
    EXPECT_NE(std::string::npos, out.find("usage: skarn-test-server"));
    EXPECT_NE(std::string::npos, out.find("--ports-out"));
}

TEST(ServerCli, ServesSignedHeartbeatUntilTerminated) {
    // The process id keeps test processes running at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("skarn-cli-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string secret(48, 'c');
    {
        // The inner block closes the stream, so the settings are on disk before the child opens
        // them.
        std::ofstream conf(dir / "server.conf");
        conf << "# test server settings\nsecret=" << secret << "\nversion=0.0.1.0001\n";
    }
    Child c = Spawn({SKARN_TEST_SERVER_BIN, "--config", (dir / "server.conf").string(), "--ports-out",
                     (dir / "ports.json").string()});
    ASSERT_GT(c.pid, 0);
    std::string line = ReadLine(c.out); // printed once the ports file is written
    ASSERT_NE(std::string::npos, line.find("listening")) << line;
    std::ifstream in(dir / "ports.json");
    auto ports = nlohmann::json::parse(in);
    int http = ports.at("http").get<int>();
    for (const char* name : {"https", "push", "chat", "stage"}) {
        EXPECT_GT(ports.at(name).get<int>(), 0) << name;
    }

    httplib::Client cli("127.0.0.1", http);
    // The signature covers exactly these parameters, so the address below must carry the same
    // three values, plus sig itself. A change to one needs the same change in the other.
    std::map<std::string, std::string> q = {{"ts", "63900000000"}, {"nonce", "abc"}, {"ver", "0.0.1.0001"}};
    std::string sig = skarn::test::ServerSign(secret, "POST", "/heartbeat", q, "");
    auto ok = cli.Post(("/heartbeat?nonce=abc&sig=" + sig + "&ts=63900000000&ver=0.0.1.0001").c_str(), "",
                       "application/octet-stream");
    ASSERT_TRUE(ok);
    // Four zero bytes are the code 0, and comparing the whole body also rules out anything after
    // it.
    EXPECT_EQ(std::string(4, '\0'), ok->body);
    // Without a signature there is still an HTTP answer; the refusal is the code 12 in its body.
    auto unsigned_ = cli.Post("/heartbeat", "", "application/octet-stream");
    ASSERT_TRUE(unsigned_);
    EXPECT_EQ(12, Code(unsigned_->body));

    // The drain returns once the child has closed its stdout, normally by exiting. Closing the
    // pipe before that could hit a server still printing during shutdown with SIGPIPE, and its
    // exit code would no longer be 0.
    kill(c.pid, SIGTERM);
    ReadLine(c.out, true);
    close(c.out);
    EXPECT_EQ(0, Wait(c.pid));
    fs::remove_all(dir);
}

// One -10 log-in on a fresh connection to the push port: the answer's opcode and payload, or "closed".
std::string PushLogin(int port, const std::string& token) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    // Bounds each recv to 10 seconds, so a server that neither answers nor closes ends as "closed"
    // instead of hanging the test.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return "no connect";
    }
    const std::string body = nlohmann::json{{"token", token}}.dump();
    // The length counts the whole frame, its own four bytes and the opcode's four included. For
    // the token pt-1 the body {"token":"pt-1"} has 16 bytes, so the length is 24, sent as 00 00 00
    // 18. The opcode bytes FF FF FF F6 are -10 in two's complement.
    const uint32_t len = static_cast<uint32_t>(8 + body.size());
    std::string frame = {char(len >> 24), char(len >> 16), char(len >> 8), char(len),
                         '\xFF',         '\xFF',         '\xFF',        '\xF6'};
    frame += body;
    // MSG_NOSIGNAL turns a peer that has already closed into an error return; SIGPIPE would end
    // the whole test process.
    send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[256];
    ssize_t n;
    // Eight bytes are the answer's length and opcode. A close, an error or the time-out before
    // they are complete leads to "closed".
    while (got.size() < 8 && (n = recv(fd, buf, sizeof buf, 0)) > 0)
        got.append(buf, static_cast<size_t>(n));
    close(fd);
    if (got.size() < 8) return "closed";
    // Skips the length: the opcode starts at byte 4 and the payload at byte 8, so an accepted
    // log-in reads "-10 {}".
    return std::to_string(Code(got.substr(4))) + " " + got.substr(8);
}

TEST(ServerCli, PushTokenSettingIsThePushPeersLogIn) {
    fs::path dir = fs::temp_directory_path() / ("skarn-cli-push-" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        std::ofstream conf(dir / "server.conf");
        conf << "push_token=pt-1\n";
    }
    Child c = Spawn({SKARN_TEST_SERVER_BIN, "--config", (dir / "server.conf").string(), "--ports-out",
                     (dir / "ports.json").string()});
    ASSERT_GT(c.pid, 0);
    std::string line = ReadLine(c.out);
    ASSERT_NE(std::string::npos, line.find("listening")) << line;
    std::ifstream in(dir / "ports.json");
    const int push = nlohmann::json::parse(in).at("push").get<int>();
    EXPECT_EQ(PushLogin(push, "pt-1"), "-10 {}");
    // Asked of the same running server after the accepted log-in, so only the token differs
    // between the two results.
    EXPECT_EQ(PushLogin(push, "other"), "closed");
    kill(c.pid, SIGTERM);
    ReadLine(c.out, true);
    close(c.out);
    EXPECT_EQ(0, Wait(c.pid));
    fs::remove_all(dir);
}

TEST(ServerCli, DefaultWorldServesItsRoutesAndPeersWithItsOwnTokens) {
    fs::path dir = fs::temp_directory_path() / ("skarn-cli-world-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string secret(48, 'd');
    {
        std::ofstream conf(dir / "server.conf");
        conf << "secret=" << secret << "\n";
    }
    Child c = Spawn({SKARN_TEST_SERVER_BIN, "--world", "default", "--config", (dir / "server.conf").string(),
                     "--ports-out", (dir / "ports.json").string()});
    ASSERT_GT(c.pid, 0);
    std::string line = ReadLine(c.out);
    ASSERT_NE(std::string::npos, line.find("listening")) << line;
    std::ifstream in(dir / "ports.json");
    auto ports = nlohmann::json::parse(in);
    for (const char* name : {"http", "https", "push", "chat", "stage"}) EXPECT_GT(ports.at(name).get<int>(), 0) << name;
    // A path no route serves answers 404, signed or not; the world's peers want the tokens of its user log-in
    // reply.
    httplib::Client cli("127.0.0.1", ports.at("http").get<int>());
    std::map<std::string, std::string> q = {{"ts", "63900000000"}, {"nonce", "abc"}, {"ver", "0.0.1.0001"}};
    // A valid signature rules out a signature refusal as the cause, so the 404 below comes from
    // the path alone.
    const std::string sig = skarn::test::ServerSign(secret, "POST", "/some/other/path", q, "");
    auto ok = cli.Post(("/some/other/path?nonce=abc&sig=" + sig + "&ts=63900000000&ver=0.0.1.0001").c_str(), "",
                       "application/octet-stream");
    ASSERT_TRUE(ok);
    EXPECT_EQ(404, ok->status);
    EXPECT_EQ("", ok->body);
    EXPECT_EQ(PushLogin(ports.at("push").get<int>(), "guessed"), "closed");
    // The tables the client signs in with hold the battle kit's rows of the match result.
    for (const auto& [name, row] : std::vector<std::pair<std::string, std::string>>{
             {"gds", "player_level_5"}, {"gds", "country CA"}, {"redeemer", "resource_rb_point"}, {"redeemer", "box_wood"}}) {
        // Works on a copy, so that hash does not leak into the next request's parameters. As a
        // query parameter it is signed too, and the path is part of the signature, which is why
        // each table name needs a signature of its own.
        auto mq = q;
        mq["hash"] = "stale";
        const std::string path = "/metadata/refresh/" + name;
        const std::string msig = skarn::test::ServerSign(secret, "GET", path, mq, "");
        auto r = cli.Get((path + "?hash=stale&nonce=abc&sig=" + msig + "&ts=63900000000&ver=0.0.1.0001").c_str());
        ASSERT_TRUE(r) << name;
        EXPECT_NE(r->body.find(row), std::string::npos) << name << " lacks " << row;
    }
    kill(c.pid, SIGTERM);
    ReadLine(c.out, true);
    close(c.out);
    EXPECT_EQ(0, Wait(c.pid));
    fs::remove_all(dir);

    Child help = Spawn({SKARN_TEST_SERVER_BIN, "--help"});
    const std::string usage = ReadLine(help.out, true);
    close(help.out);
    EXPECT_EQ(0, Wait(help.pid));
    EXPECT_NE(std::string::npos, usage.find("default: the log-in world"));
    Child unknown = Spawn({SKARN_TEST_SERVER_BIN, "--world", "nope"});
    // Unlike --help, which exits with 0, an unknown world name must end the program with 2, the
    // same code as an unknown option.
    ReadLine(unknown.out, true);
    close(unknown.out);
    EXPECT_EQ(2, Wait(unknown.pid));
}

TEST(ServerCli, UnknownOptionFails) {
    Child c = Spawn({SKARN_TEST_SERVER_BIN, "--bogus"});
    ASSERT_GT(c.pid, 0);
    ReadLine(c.out, true);
    close(c.out);
    EXPECT_EQ(2, Wait(c.pid));
}

// Every limit of a run follows the match's own times: the client's match time-out (which the server reports
// for the run scripts) covers the start delay, the loading, the match and its result, the stage peer lives
// through the run before the match and that time-out, and both stay under the client's own cap.
TEST(ServerCli, TheRunsLimitsFollowTheMatchsTimes) {
    constexpr double CLIENT_MATCH_TIMEOUT_CAP = 14400; // skarn --help: --match-timeout's maximum
    struct Case {
        const char* regular;
        const char* startAnim;
        const char* countdown;
        double match; // start animation + count-down + regular time
    };
    // The sums are written out by hand, such as 150 + 2 + 3 = 155, so they check MatchSeconds
    // independently. The last case is the long one: three times 3600 is 10800, which leaves 3600
    // seconds below the cap for everything around the match.
    const Case cases[] = {
        {"37", "1", "1", 39},
        {"150", "1", "1", 152},
        {"150", "2", "3", 155},
        {"3600", "3600", "3600", 10800},
    };
    fs::path dir = fs::temp_directory_path() / ("skarn-cli-limits-" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        std::ofstream conf(dir / "server.conf");
        conf << "secret=" << std::string(48, 'e') << "\n";
    }
    for (const Case& c : cases) {
        // All cases share one directory. Removing the previous file makes sure that the ports read
        // below were written by this child and not left over from the case before.
        fs::remove(dir / "ports.json");
        Child child = Spawn({SKARN_TEST_SERVER_BIN, "--world", "default", "--config",
                             (dir / "server.conf").string(), "--ports-out", (dir / "ports.json").string(),
                             "--regular-seconds", c.regular, "--start-anim-seconds", c.startAnim,
                             "--countdown-seconds", c.countdown});
        ASSERT_GT(child.pid, 0);
        const std::string line = ReadLine(child.out);
        ASSERT_NE(std::string::npos, line.find("listening")) << line;
        std::ifstream in(dir / "ports.json");
        const auto ports = nlohmann::json::parse(in);
        const int reported = ports.at("client_match_seconds").get<int>();
        // The reported value is all the case needs from the child, so it is stopped before the
        // comparisons.
        kill(child.pid, SIGTERM);
        ReadLine(child.out, true);
        close(child.out);
        EXPECT_EQ(0, Wait(child.pid));

        // The same three times go into a config built in this process, which ties the executable's
        // option parsing and report to the config's own arithmetic.
        skarn::test::BattleWorldConfig config;
        config.regularSeconds = std::stof(c.regular);
        config.startAnimSeconds = std::stof(c.startAnim);
        config.countdownSeconds = std::stof(c.countdown);
        // An exact comparison works here because these whole numbers of seconds are represented
        // exactly in floating point.
        EXPECT_EQ(config.MatchSeconds(), c.match) << c.regular;
        // The ports file holds whole seconds, so the config's value is truncated the same way
        // before comparing.
        EXPECT_EQ(reported, static_cast<int>(config.ClientMatchSeconds())) << c.regular;
        // The default start delay (3 s) and loading wait, the match, then its end and result.
        EXPECT_GE(reported, 3 + config.loadWaitSeconds + c.match +
                                skarn::test::BattleWorldConfig::AFTER_MATCH_SECONDS)
            << c.regular;
        EXPECT_LE(reported, CLIENT_MATCH_TIMEOUT_CAP) << c.regular;
        // Uses the reported time-out rather than the match length, so lengthening the client's
        // time-out without the peer's lifetime fails here.
        EXPECT_GE(config.PeerSeconds(), skarn::test::BattleWorldConfig::BEFORE_MATCH_SECONDS + reported)
            << c.regular;
    }
    fs::remove_all(dir);
}

} // namespace
