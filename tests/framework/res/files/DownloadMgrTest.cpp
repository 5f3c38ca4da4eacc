/*
 * Tests the download manager at two levels. The fixture tests plug in a fake task factory and call
 * Update by hand, so a finish, a removal and a start can be checked one update at a time. The
 * transfer tests run real tasks against a loopback server: a test sets up a file or a failure,
 * starts a download, steps frames until the finish callback has stored a status, then checks that
 * status, the target folder and the number of requests served. Many of them loop over `www`, which
 * picks engine web requests or the HTTP client, because both task kinds must keep the same
 * promises.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "framework/res/files/DownloadMgr.h"
#include "tests/framework/res/ResTestEnv.h"

namespace {

using orn::DownloadMgr;
using orn::DownloadMgrConfig;
using orn::DownloadStatus;
using orn::DownloadType;

// A task finished by the test: Complete() records the outcome, the next Update fires it.
struct FakeTask : orn::DownloadTask {
    int starts = 0;
    bool released = false;
    bool done = false;
    // Set by Complete() and taken by the next Update(); while it is empty, Update() does nothing
    // and the task counts as still running.
    std::optional<DownloadStatus> pending;
    float progress = 0.5f;
    void Start() override { ++starts; }
    void Release() override { released = true; }
    bool IsDone() const override { return done; }
    float Progress() const override { return progress; }
    void Update() override {
        if (!pending) return;
        // The outcome is moved out and the field cleared before the event fires, so an Update()
        // reached from inside a callback finds nothing pending and cannot fire a second time.
        DownloadStatus st = std::move(*pending);
        pending.reset();
        FireFinishEvent(st);
        // Set after the event, so callbacks run while IsDone() is still false.
        done = true;
    }
    // Fires nothing itself. Only the status code is filled in, so tests that need a result or an
    // error text have to use real transfers.
    void Complete(int status = DownloadStatus::ST_OK) {
        pending.emplace();
        pending->status = status;
    }
};

struct FakeFactory : orn::DownloadTaskFactory {
    // Counts the tasks created, which is how a test tells a merged request from one that got a
    // task of its own.
    int made = 0;
    std::unique_ptr<orn::DownloadTask> CreateTask(DownloadType) override {
        ++made;
        return std::make_unique<FakeTask>();
    }
};

struct Fixture : ::testing::Test {
    // Declared first, so it is built before the manager and destroyed after it, and log lines from
    // the manager's whole life are captured.
    orn_test::LogCapture log;
    std::shared_ptr<FakeFactory> fact = std::make_shared<FakeFactory>();
    DownloadMgr dl;
    std::vector<std::string> calls;

    // The config is a local, so the pointer handed over is valid only during the call. With no
    // retries by default, a recorded failure is final at once.
    void Prepare(int limit = 2, int retries = 0) {
        DownloadMgrConfig c;
        c.fact = fact;
        c.task_limit = limit;
        c.download_retry_count = retries;
        dl.Prepare(&c);
    }
    // Builds a callback that appends "tag:url:status", so one comparison of `calls` checks who was
    // called, for what, with which outcome and in which order. The tag is captured by value
    // because callers pass temporaries.
    orn::DownloadFinishCallback Rec(const std::string& tag) {
        return [this, tag](const std::string& url, const DownloadStatus& st) {
            calls.push_back(tag + ":" + url + ":" + std::to_string(st.status));
        };
    }
    // Null has two causes: no running task for the URL, or a running task that FakeFactory did not
    // make, since the cast then fails.
    FakeTask* Task(const std::string& url) { return dynamic_cast<FakeTask*>(dl.GetDownloadTask(url)); }
};

TEST_F(Fixture, ThirdUrlWaitsAndStartsAfterTheUpdateThatRemovedAFinishedTask) {
    Prepare(2);
    for (const char* u : {"a", "b", "c"})
        dl.Download("f", u, Rec(u), DownloadType::Stream, false);
    // Two tasks are running before the first Update, so Download itself starts a task while a slot
    // is free.
    ASSERT_NE(Task("a"), nullptr);
    ASSERT_NE(Task("b"), nullptr);
    EXPECT_EQ(Task("c"), nullptr);
    EXPECT_EQ(dl.WaitingCount(), 1u);
    EXPECT_EQ(dl.GetProgress("c"), 0.0f) << "a waiting URL has no progress";
    // 0.5 is the fake task's own value, which shows that the manager passes on the progress of a
    // running task.
    EXPECT_EQ(dl.GetProgress("a"), 0.5f);
    EXPECT_EQ(dl.GetProgress(""), 0.0f);

    Task("a")->Complete();
    dl.Update(); // fires a
    // The last field is ST_OK, which is 0. The slot is still taken at this point: the callback has
    // run, but the task has not been removed.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:a:0"}));
    EXPECT_EQ(dl.WaitingCount(), 1u);
    dl.Update(); // removes a
    EXPECT_EQ(Task("a"), nullptr);
    // Removing a task and filling its slot take separate updates, so c still waits although only b
    // is running.
    EXPECT_EQ(dl.WaitingCount(), 1u);
    dl.Update(); // starts c
    ASSERT_NE(Task("c"), nullptr);
    // Exactly one start: neither the wait in the queue nor the move out of it may call Start()
    // twice.
    EXPECT_EQ(Task("c")->starts, 1);
    EXPECT_EQ(dl.WaitingCount(), 0u);
}

TEST_F(Fixture, RequestsForOneUrlMergeAndCallBackInOrderWithOneStatus) {
    Prepare(2);
    // Holds addresses for comparison only. The status may be gone once the callbacks return, so
    // these pointers must not be dereferenced later.
    std::vector<const DownloadStatus*> seen;
    for (int i = 1; i <= 3; ++i) {
        // The three requests disagree on purpose: the first is an uncompressed stream, the second
        // a compressed non-stream, the third an uncompressed non-stream. Merging must neither
        // create a second task nor change the settings of the first.
        dl.Download(
            "f", "u",
            [&, i](const std::string&, const DownloadStatus& st) {
                calls.push_back(std::to_string(i));
                seen.push_back(&st);
            },
            i == 1 ? DownloadType::Stream : DownloadType::NonStream, i == 2);
    }
    EXPECT_EQ(fact->made, 1);
    EXPECT_FALSE(Task("u")->IsCompressed) << "the first request's settings stand";
    Task("u")->Complete(DownloadStatus::ST_ERROR);
    dl.Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"1", "2", "3"}));
    // Equal addresses mean that all three callbacks were given the same status object and not
    // copies of it.
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[1], seen[2]);
    // Two further updates take the finished task through its removal, where a second round of
    // callbacks would show up.
    dl.Update();
    dl.Update();
    EXPECT_EQ(calls.size(), 3u) << "each callback runs once";
}

TEST_F(Fixture, DownloadBeforePrepareWaitsForALimitAndDefaultsApply) {
    // Made by the default (HTTP-client) factory; a closed local port keeps it off the network.
    const std::string early = "http://127.0.0.1:1/early";
    dl.Download("f", early, Rec("e"), DownloadType::Stream, false);
    dl.Download("f", "", Rec("none"), DownloadType::Stream, false);
    // Without a Prepare the limit is 0, so even an update that finds a waiting URL starts nothing.
    dl.Update();
    EXPECT_EQ(dl.RunningCount(), 0u);
    EXPECT_EQ(dl.WaitingCount(), 1u) << "an empty URL is ignored";

    dl.Prepare(nullptr);
    EXPECT_TRUE(log.Has("download config is null"));
    // A null config is logged and changes nothing: the limit stays at 0 and the early URL goes on
    // waiting.
    EXPECT_EQ(dl.TaskLimit(), 0);

    DownloadMgrConfig c;
    // Both numbers are out of range and get replaced by defaults: the limit of 0 becomes 2 and the
    // retry count of -5 becomes 3.
    c.task_limit = 0;
    c.download_retry_count = -5;
    c.fact = fact;
    dl.Prepare(&c);
    EXPECT_EQ(dl.TaskLimit(), 2);
    EXPECT_EQ(dl.DownloadRetryCount(), 3);
    dl.Update();
    // Asks the manager directly and not through Task(), which would give null here because this
    // task came from the default factory.
    ASSERT_NE(dl.GetDownloadTask(early), nullptr) << "started once a limit is set";
    EXPECT_EQ(dl.WaitingCount(), 0u);
    EXPECT_EQ(dl.GetDownloadTask(early)->RetryCount, 0)
        << "the task took the count in force when it was made";
    dl.Download("f", "later", Rec("l"), DownloadType::Stream, false);
    // A non-null result proves the origin, since the cast in Task() succeeds only for FakeTask.
    // The early task holds one of the two slots, so this one starts without an update.
    ASSERT_NE(Task("later"), nullptr) << "the configured factory makes the new tasks";
    EXPECT_EQ(Task("later")->RetryCount, 3);
}

TEST_F(Fixture, ShutdownReleasesRunningAndDropsWaitingWithoutCallback) {
    // With one slot, a runs and b waits, so a single Shutdown covers both states.
    Prepare(1);
    dl.Download("f", "a", Rec("a"), DownloadType::Stream, false);
    dl.Download("f", "b", Rec("b"), DownloadType::Stream, false);
    dl.Shutdown();
    // The running request is silent as well, because FakeTask::Release() fires no event. Real
    // HTTP-client tasks differ: they report ST_CANCEL during Shutdown, as a later test checks.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(dl.RunningCount() + dl.WaitingCount(), 0u);
}

// ---- real transfers over loopback

TEST(DownloadTransfer, CompressedStreamReplacesTheFileUnderTheLastSegment) {
    for (bool www : {true, false}) {
        SCOPED_TRACE(www ? "engine web request" : "http client");
        orn_test::ResEnv env(www);
        // The distinct ending "tail" makes a file that was cut short while inflating differ
        // visibly from the expected one.
        const std::string body(100000, 'x');
        // The last argument serves the file compressed, which has to agree with the compressed
        // flag given to Download below.
        env.files.SetFile("data.bin", body + "tail", true);
        const std::string folder = env.Host().root() + "/dl";
        orn_test::WriteFile(folder + "/data.bin", "old");
        std::optional<DownloadStatus> got;
        env.dl.Download(
            folder, env.Ota("data.bin"), [&](const std::string&, const DownloadStatus& st) { got = st; },
            DownloadType::Stream, true);
        ASSERT_TRUE(env.Until([&] { return got.has_value(); }));
        EXPECT_EQ(got->status, DownloadStatus::ST_OK);
        // A stream download delivers its bytes to disk, so the status carries no result; only
        // non-stream downloads fill it.
        EXPECT_FALSE(got->result.has_value());
        EXPECT_EQ(orn_test::ReadFile(folder + "/data.bin"), body + "tail");
        EXPECT_TRUE(orn_test::PartialFiles(folder).empty());
    }
}

TEST(DownloadTransfer, FailedChecksCapsAndNamesLeaveNoFile) {
    // `opts` holds the length cap first and the expected MD5 second; a length of 0 sets no cap.
    struct Case {
        const char* what;
        std::string url;
        orn::DownloadOptions opts;
        bool compressed;
    };
    for (bool www : {true, false}) {
        orn_test::ResEnv env(www);
        const std::string body(5000, 'y');
        env.files.SetFile("f.bin", body, false);
        env.files.SetFile("z.bin", body, true);
        env.files.SetFile("bad.bin", "not a zlib stream", false);
        // %2F decodes to a slash, so the last segment would name "a/b", a path and not a plain
        // file name. The server does have this path, so the failure cannot be a missing file.
        env.files.SetPath("/ota/a%2Fb", body);
        // The caps are chosen at the edge: 4999 is one byte below the 5000-byte body. For z.bin
        // the cap of 100 must apply to the inflated size, since 5000 equal bytes compress to well
        // under 100 and would pass if the transferred size were counted.
        const Case cases[] = {
            {"checksum mismatch", env.Ota("f.bin"), {0, orn_test::Md5Of("other")}, false},
            {"over the length", env.Ota("f.bin"), {4999, ""}, false},
            {"inflates past the length", env.Ota("z.bin"), {100, ""}, true},
            {"damaged zlib stream", env.Ota("bad.bin"), {}, true},
            {"unsafe last segment", env.Ota("a%2Fb"), {}, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (www ? " (www)" : " (http)"));
            const std::string folder = env.Host().root() + "/out";
            std::optional<DownloadStatus> got;
            env.dl.Download(
                folder, c.url, [&](const std::string&, const DownloadStatus& st) { got = st; },
                DownloadType::Stream, c.compressed, c.opts);
            ASSERT_TRUE(env.Until([&] { return got.has_value(); }));
            EXPECT_EQ(got->status, DownloadStatus::ST_ERROR);
            EXPECT_TRUE(got->error.has_value());
            EXPECT_TRUE(std::filesystem::is_empty(folder) || !orn_test::Exists(folder)) << "no partial file";
        }
        // The counterpart to the failing cases: 5000 bytes against a cap of 5000 pass, so the cap
        // is inclusive. It also shows that the manager still works after five failures in the same
        // folder.
        std::optional<DownloadStatus> ok;
        env.dl.Download(env.Host().root() + "/out", env.Ota("f.bin"),
                        [&](const std::string&, const DownloadStatus& st) { ok = st; }, DownloadType::Stream,
                        false, {5000, orn_test::Md5Of(body)});
        ASSERT_TRUE(env.Until([&] { return ok.has_value(); }));
        EXPECT_EQ(ok->status, DownloadStatus::ST_OK) << "a matching checksum at exactly the length passes";
    }
}

// A body of many hash blocks whose expected MD5 differs only in the last byte fails as any mismatch does and
// keeps the older file; the right MD5 then replaces it. Without an MD5 the body is taken as it is.
TEST(DownloadTransfer, ALongBodyWrongInItsLastByteKeepsTheOlderFile) {
    for (bool www : {true, false}) {
        SCOPED_TRACE(www ? "engine web request" : "http client");
        orn_test::ResEnv env(www);
        // 2,097,152 + 777 = 2,097,929 bytes. The extra 777 are not a multiple of MD5's 64-byte
        // block, so the changed byte lies in a final, partly filled block.
        std::string body((std::size_t{2} << 20) + 777, 'q');
        // Scattered letters break up the run of equal bytes, so a lost or shifted piece would
        // change the content and not just the length.
        for (std::size_t i = 0; i < body.size(); i += 4099)
            body[i] = static_cast<char>('a' + i % 26);
        std::string lastOff = body;
        // The byte replaced is a 'q': the last index, 2,097,928, is not a multiple of 4,099, so
        // the loop above left it alone and 'r' is a real difference.
        lastOff.back() = 'r';
        env.files.SetFile("long.bin", body);
        const std::string folder = env.Host().root() + "/dl";
        orn_test::WriteFile(folder + "/long.bin", "old");
        auto fetch = [&](const std::string& md5) {
            std::optional<DownloadStatus> got;
            env.dl.Download(folder, env.Ota("long.bin"),
                            [&](const std::string&, const DownloadStatus& st) { got = st; },
                            DownloadType::Stream, false, {0, md5});
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
            // be used in a lambda that returns one. After a timeout the caller gets a default
            // status.
            EXPECT_TRUE(env.Until([&] { return got.has_value(); }));
            env.Step(2); // frees the slot for the next request of this URL
            return got.value_or(DownloadStatus{});
        };
        const DownloadStatus bad = fetch(orn_test::Md5Of(lastOff));
        EXPECT_EQ(bad.status, DownloadStatus::ST_ERROR);
        ASSERT_TRUE(bad.error.has_value());
        EXPECT_NE(bad.error->FullText().find("checksum mismatch"), std::string::npos)
            << bad.error->FullText();
        // The old content survives because the new body is collected in a partial file and takes
        // the target's place only once the checks have passed.
        EXPECT_EQ(orn_test::ReadFile(folder + "/long.bin"), "old");
        EXPECT_TRUE(orn_test::PartialFiles(folder).empty());
        for (const std::string& md5 : {orn_test::Md5Of(body), std::string()}) {
            // Puts the old content back each time, so the second round cannot pass on the file
            // that the first one left.
            orn_test::WriteFile(folder + "/long.bin", "old");
            EXPECT_EQ(fetch(md5).status, DownloadStatus::ST_OK) << md5;
            // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 2 MB.
            EXPECT_TRUE(orn_test::ReadFile(folder + "/long.bin") == body) << md5;
            EXPECT_TRUE(orn_test::PartialFiles(folder).empty());
        }
    }
}

// A disk that refuses the body (here a file size limit) fails a stream download as a write error, with or
// without a checksum (the sink then hashes on a thread of its own), and leaves neither the file nor a part.
TEST(DownloadTransfer, ABodyTheDiskRefusesIsAWriteErrorAndLeavesNoFile) {
    for (bool www : {true, false}) {
        orn_test::ResEnv env(www);
        std::string body(std::size_t{1} << 20, 'w');
        for (std::size_t i = 0; i < body.size(); i += 977)
            body[i] = static_cast<char>('a' + i % 26);
        env.files.SetFile("big.bin", body);
        const std::string folder = env.Host().root() + "/dl";
        for (const std::string& md5 : {orn_test::Md5Of(body), std::string()}) {
            SCOPED_TRACE(std::string(www ? "engine web request" : "http client") +
                         (md5.empty() ? "" : " md5"));
            std::optional<DownloadStatus> got;
            {
                // The inner scope lifts the limit again before the checks and the next round, also
                // when the assertion below leaves the test early. The body of 1,048,576 bytes is
                // far over the 100,000 allowed.
                orn_test::FileSizeLimit limit(100000);
                env.dl.Download(folder, env.Ota("big.bin"),
                                [&](const std::string&, const DownloadStatus& st) { got = st; },
                                DownloadType::Stream, false, {0, md5});
                ASSERT_TRUE(env.Until([&] { return got.has_value(); }));
            }
            env.Step(2); // frees the slot for the next request of this URL
            EXPECT_EQ(got->status, DownloadStatus::ST_ERROR);
            ASSERT_TRUE(got->error.has_value());
            // With an MD5 given, the refused write must still be the reported cause and must not
            // surface as a checksum mismatch.
            EXPECT_NE(got->error->FullText().find("write failed"), std::string::npos)
                << got->error->FullText();
            EXPECT_FALSE(orn_test::Exists(folder + "/big.bin"));
            EXPECT_TRUE(orn_test::PartialFiles(folder).empty());
        }
    }
}

TEST(DownloadTransfer, EngineRequestErrorIsImmediateWithItsTextAndNeverRetried) {
    orn_test::ResEnv env(true);
    env.files.SetFile("x", "bytes");
    // Just the first request fails, so a retry would succeed; the error status together with a
    // count of 1 proves that none was made.
    env.files.FailFirst("/ota/x", 1);
    std::optional<DownloadStatus> got;
    env.dl.Download(
        "", env.Ota("x"), [&](const std::string&, const DownloadStatus& st) { got = st; },
        DownloadType::NonStream, false);
    ASSERT_TRUE(env.Until([&] { return got.has_value(); }));
    EXPECT_EQ(got->status, DownloadStatus::ST_ERROR);
    ASSERT_TRUE(got->error.has_value());
    // The message is the bare HTTP status line, without the wrapper text that the HTTP-client task
    // adds.
    EXPECT_EQ(got->error->Message(), "HTTP/1.1 500");
    EXPECT_EQ(env.files.Count("/ota/x"), 1);
}

TEST(DownloadTransfer, HttpClientRetriesThreeTimes) {
    struct Case {
        int failures;
        int status;
        int requests;
    };
    // One first try plus three retries allow four requests. With 2 failures the third request
    // succeeds; with 4 every try is used up, and the count of 4 shows that no fifth request, which
    // would have succeeded, was sent.
    for (const Case c : {Case{2, DownloadStatus::ST_OK, 3}, Case{4, DownloadStatus::ST_ERROR, 4}}) {
        SCOPED_TRACE(c.failures);
        orn_test::ResEnv env(false);
        env.files.SetFile("r", "payload");
        env.files.FailFirst("/ota/r", c.failures);
        std::optional<DownloadStatus> got;
        env.dl.Download(
            "", env.Ota("r"), [&](const std::string&, const DownloadStatus& st) { got = st; },
            DownloadType::NonStream, false);
        ASSERT_TRUE(env.Until([&] { return got.has_value(); }));
        EXPECT_EQ(got->status, c.status);
        EXPECT_EQ(env.files.Count("/ota/r"), c.requests);
        if (c.status == DownloadStatus::ST_OK) {
            ASSERT_TRUE(got->result.has_value());
            // A non-stream download returns its body as bytes in the status; no folder is given
            // and no file is needed.
            EXPECT_EQ(std::string(got->result->begin(), got->result->end()), "payload");
        } else {
            ASSERT_TRUE(got->error.has_value());
            EXPECT_EQ(got->error->Message(), "Http Download Task Exception");
            // The outer message is the same fixed text for a failed HTTP-client task, so the
            // actual cause has to be read from the inner error.
            ASSERT_NE(got->error->Inner(), nullptr);
            EXPECT_TRUE(env.log.Has("http download error: "));
        }
    }
}

TEST(DownloadTransfer, ResetMidBodyIsAnErrorAfterRetries) {
    orn_test::ResEnv env(false);
    env.files.SetFile("cut", std::string(1000, 'c'));
    // Unlike FailFirst, this takes no count: all four tries hit the reset, and each one may leave
    // part of a body to clean up.
    env.files.Fail("/ota/cut", skarn::test::FileRoutes::Failure::ResetMidBody);
    std::optional<DownloadStatus> got;
    env.dl.Download(
        env.Host().root(), env.Ota("cut"), [&](const std::string&, const DownloadStatus& st) { got = st; },
        DownloadType::Stream, false);
    ASSERT_TRUE(env.Until([&] { return got.has_value(); }));
    EXPECT_EQ(got->status, DownloadStatus::ST_ERROR);
    EXPECT_EQ(env.files.Count("/ota/cut"), 4);
    EXPECT_FALSE(orn_test::Exists(env.Host().root() + "/cut"));
    EXPECT_TRUE(orn_test::PartialFiles(env.Host().root()).empty());
}

TEST(DownloadTransfer, UntrustedCertificatesAndRedirectsAreRefused) {
    for (bool www : {true, false}) {
        SCOPED_TRACE(www ? "engine web request" : "http client");
        orn_test::LogCapture log;
        skarn::test::TestServerConfig sc;
        sc.https = true; // a self-signed certificate no store trusts
        skarn::test::TestServer server(sc);
        skarn::test::FileRoutes files(server);
        ASSERT_TRUE(server.Start());
        // This test runs its own HTTPS server without ResEnv, so it has to start the coroutine
        // manager, pump the download manager and undo both itself, in every round.
        orn::CoroutineMgr::Init();
        files.SetFile("t.bin", "secret");
        skarn::test::Reply moved;
        // The redirect leads to a file that exists, so following it would raise that file's
        // request count, which must stay at 0.
        moved.redirectTo = files.Url("/ota/t.bin");
        moved.skipSignature = true;
        server.Route("GET", "/moved.bin", moved);
        orn::DownloadMgr dl;
        orn::DownloadMgrConfig c;
        c.useWWW = www;
        dl.Prepare(&c);
        auto hook = log.Host().host().AddPhaseHook(eng::Phase::Update, [&] { dl.Update(); });
        // Keyed by URL, so a size of 2 means that both downloads have reported, not that one of
        // them did so twice.
        std::map<std::string, int> got;
        for (const std::string& url : {server.HttpsUrl() + "/ota/t.bin", files.Url("/moved.bin")}) {
            dl.Download(
                log.Host().root(), url,
                [&](const std::string& u, const DownloadStatus& st) { got[u] = st.status; },
                DownloadType::Stream, false);
        }
        // EXPECT lets the test go on after a timeout, so that the hook, the manager and the server
        // are still taken down below.
        EXPECT_TRUE(log.Host().StepUntil([&] { return got.size() == 2; }, 5'000'000));
        for (const auto& [url, status] : got)
            EXPECT_EQ(status, DownloadStatus::ST_ERROR) << url;
        EXPECT_FALSE(orn_test::Exists(log.Host().root() + "/moved.bin"));
        EXPECT_FALSE(orn_test::Exists(log.Host().root() + "/t.bin"));
        EXPECT_EQ(files.Count("/ota/t.bin"), 0) << "the redirect is not followed";
        // The hook refers to `dl` by reference, so it has to go before the manager is shut down
        // and destroyed at the end of the round.
        log.Host().host().RemovePhaseHook(hook);
        dl.Shutdown();
        orn::CoroutineMgr::DeInit();
        server.Stop();
    }
}

// Configured certificates are added to the trust store: only the server's own certificate lets the
// transfer through; none, another one or text that is no certificate leave the checks failing.
TEST(DownloadTransfer, HttpClientTrustsOnlyTheConfiguredCertificates) {
    orn_test::LogCapture log;
    skarn::test::TestServerConfig sc;
    sc.https = true;
    skarn::test::TestServer server(sc);
    skarn::test::FileRoutes files(server);
    ASSERT_TRUE(server.Start());
    ASSERT_FALSE(server.CertificatePem().empty());
    const auto other = skarn::test::MakeTestCertificate();
    ASSERT_TRUE(other.has_value());
    files.SetFile("t.bin", "pinned payload");
    files.SetFile("s.bin", "pinned stream");
    orn::CoroutineMgr::Init();
    struct Case {
        const char* name;
        std::string pem;
        bool ok;
    };
    // The fourth case puts a foreign certificate first, so it passes only if the whole text is
    // read and not just its first certificate.
    const Case cases[] = {
        {"none", "", false},
        {"the server's", server.CertificatePem(), true},
        {"another self-signed", other->certPem, false},
        {"another, then the server's", other->certPem + server.CertificatePem(), true},
        {"not a certificate", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orn::DownloadMgr dl;
        orn::DownloadMgrConfig cfg;
        // A single retry keeps the refused cases short, as each failing download is tried twice at
        // most.
        cfg.download_retry_count = 1;
        cfg.trusted_certificates_pem = c.pem;
        dl.Prepare(&cfg);
        auto hook = log.Host().host().AddPhaseHook(eng::Phase::Update, [&] { dl.Update(); });
        // One result for each kind of transfer: `mem` for the body kept in memory and `file` for
        // the one streamed to disk, since the configured trust must hold for both.
        std::optional<DownloadStatus> mem, file;
        dl.Download(
            "", server.HttpsUrl() + "/ota/t.bin",
            [&](const std::string&, const DownloadStatus& st) { mem = st; }, DownloadType::NonStream, false);
        dl.Download(
            log.Host().root(), server.HttpsUrl() + "/ota/s.bin",
            [&](const std::string&, const DownloadStatus& st) { file = st; }, DownloadType::Stream, false);
        EXPECT_TRUE(log.Host().StepUntil([&] { return mem.has_value() && file.has_value(); }, 5'000'000));
        log.Host().host().RemovePhaseHook(hook);
        dl.Shutdown();
        // Asserted after the hook is removed, so that leaving early cannot leave a hook that
        // refers to a destroyed manager.
        ASSERT_TRUE(mem.has_value() && file.has_value());
        const std::string path = log.Host().root() + "/s.bin";
        if (c.ok) {
            EXPECT_EQ(mem->status, DownloadStatus::ST_OK);
            ASSERT_TRUE(mem->result.has_value());
            EXPECT_EQ(std::string(mem->result->begin(), mem->result->end()), "pinned payload");
            EXPECT_EQ(file->status, DownloadStatus::ST_OK);
            EXPECT_EQ(orn_test::ReadFile(path), "pinned stream");
        } else {
            EXPECT_EQ(mem->status, DownloadStatus::ST_ERROR);
            EXPECT_EQ(file->status, DownloadStatus::ST_ERROR);
            EXPECT_FALSE(orn_test::Exists(path));
        }
        // A trusted case leaves the file behind, and the refused case after it checks that no file
        // exists, so each round has to start without one.
        std::filesystem::remove(path);
    }
    // A refused handshake never reaches the routes; each trusted case asks once per file.
    EXPECT_EQ(files.Count("/ota/t.bin"), 2);
    EXPECT_EQ(files.Count("/ota/s.bin"), 2);
    orn::CoroutineMgr::DeInit();
    server.Stop();
}

TEST(DownloadTransfer, ShutdownCancelsHttpClientTasksInsideShutdown) {
    orn_test::ResEnv env(false);
    env.files.SetFile("slow", "s");
    env.files.Fail("/ota/slow", skarn::test::FileRoutes::Failure::Stall);
    orn::DownloadMgrConfig c;
    // With one slot, "slow" runs and "other" waits. The 99 would appear in the list if the dropped
    // waiting request were called back.
    c.task_limit = 1;
    env.dl.Prepare(&c);
    std::vector<int> got;
    env.dl.Download(
        "", env.Ota("slow"), [&](const std::string&, const DownloadStatus& st) { got.push_back(st.status); },
        DownloadType::NonStream, false);
    env.dl.Download(
        "", env.Ota("other"), [&](const std::string&, const DownloadStatus&) { got.push_back(99); },
        DownloadType::NonStream, false);
    // Waits until the server has seen the request, so that Shutdown meets a transfer in flight and
    // not one that has yet to connect.
    ASSERT_TRUE(env.Until([&] { return env.files.Count("/ota/slow") == 1; }));
    env.dl.Shutdown();
    // Checked with no frame in between: the cancel callback has to run before Shutdown returns.
    EXPECT_EQ(got, (std::vector<int>{DownloadStatus::ST_CANCEL}));
    env.server.ReleaseStalled();
}

} // namespace

namespace {

// A finish callback that shuts the manager down, from the per-frame walk (HTTP-client tasks) or from the
// task's own poll (engine web-request tasks): the other running task is cancelled, nothing is freed under
// its caller, and the manager keeps working.
TEST(DownloadTransfer, AFinishCallbackThatShutsTheManagerDown) {
    for (bool www : {false, true}) {
        SCOPED_TRACE(www ? "engine web request" : "HTTP client");
        orn_test::ResEnv env(www);
        env.files.SetFile("quick", "q");
        env.files.SetFile("held", "h");
        env.files.Fail("/ota/held", skarn::test::FileRoutes::Failure::Stall);
        std::vector<std::string> got;
        // Requested first and stalled by the server, so it is still running when "quick" finishes
        // and shuts the manager down.
        env.dl.Download(
            "", env.Ota("held"),
            [&](const std::string&, const DownloadStatus& st) {
                got.push_back("held:" + std::to_string(st.status));
            },
            DownloadType::NonStream, false);
        env.dl.Download(
            "", env.Ota("quick"),
            [&](const std::string&, const DownloadStatus& st) {
                got.push_back("quick:" + std::to_string(st.status));
                env.dl.Shutdown();
            },
            DownloadType::NonStream, false);
        ASSERT_TRUE(env.Until([&] { return !got.empty(); }));
        // A few more frames after the Shutdown made inside the callback, where a task still in the
        // walk or a late callback would show itself.
        env.Step(3);
        EXPECT_EQ(got[0], "quick:0");
        EXPECT_EQ(env.dl.RunningCount(), 0u);
        // The full list, with the cancelled task after the quick one, is required of the HTTP
        // client only; for engine requests just the first entry is checked.
        if (!www) EXPECT_EQ(got, (std::vector<std::string>{"quick:0", "held:-1"}));
        env.server.ReleaseStalled();
        // Still usable afterwards.
        int again = 1;
        // No second Prepare is needed: Shutdown clears the tasks but leaves the manager able to
        // start new ones. The start value 1 of `again` means that no callback has come yet.
        env.dl.Download(
            "", env.Ota("quick"), [&](const std::string&, const DownloadStatus& st) { again = st.status; },
            DownloadType::NonStream, false);
        ASSERT_TRUE(env.Until([&] { return again != 1; }));
        EXPECT_EQ(again, DownloadStatus::ST_OK);
    }
}

} // namespace
