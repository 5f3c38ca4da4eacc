// The image-pool preloader over the real image pool, with the images of a scripted resource index and the
// preload lists of a scripted asset source, both answered when the test says so.
#include "game/startup/ImgPoolPreloader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/assets/BuiltinText.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/images/ImgPool.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/ui/images/ImgFakes.h"
#include "tests/game/startup/imgpool/PreloadListSource.h"

namespace skarn {
namespace {

using test::ListSource;

// Drives the preloader by hand from list to finish callback. A test scripts a list, starts the
// preload, delivers the text with lists.Answer(), lets th().Step() reach the end of a frame so
// that one batch of at most five requests goes out, and answers those through res. Because each
// stage waits for the test, the counters can be read between any two of them. The names built
// here, "i0" up to "i(n-1)" with no newline at the end, match those that AddImages registers.
std::string Lines(int n, const std::string& prefix = "i") {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? "\n" : "") + prefix + std::to_string(i);
    return s;
}

// Sets up the coroutine manager and the logger that the preloader works with, and keeps each
// logged line so that tests can count messages.
class ImgPoolPreloaderTest : public orn::testing::CoreFixture {
protected:
    ImgPoolPreloaderTest() {
        orn::CoroutineMgr::Init();
        orn::Logger::Init(orn::Logger::LogLevel::Msg, orn::Logger::LogTraceType::None);
        logId_ = orn::Logger::AddLogWithoutStackListener(
            [this](orn::Logger::LogLevel, const std::string& line) { lines_.push_back(line); });
    }
    // The preloader goes first, while the coroutine manager and the logger are still up. The
    // listener writes to lines_ through this, so it has to be removed before the members are
    // destroyed.
    ~ImgPoolPreloaderTest() override {
        preloader.reset();
        orn::Logger::RemoveLogWithoutStackListener(logId_);
        orn::Logger::Reset();
        orn::CoroutineMgr::DeInit();
    }
    void AddImages(int n, const std::string& prefix = "i") {
        for (int i = 0; i < n; ++i)
            res.AddImage(prefix + std::to_string(i));
    }
    // Records each call instead of just the last code, so a callback that runs twice shows as a
    // second element. The vector is held by reference and must outlive the run.
    ImgPoolPreloader::FinishCb Into(std::vector<int>& got) {
        return [&got](int err) { got.push_back(err); };
    }
    // Adds up requests, not distinct images, so loading one image twice raises the sum.
    int Requested(int n, const std::string& prefix = "i") const {
        int r = 0;
        for (int i = 0; i < n; ++i)
            r += res.Requests(prefix + std::to_string(i));
        return r;
    }
    int Logged(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines_)
            n += l.find(part) != std::string::npos;
        return n;
    }

    orn::testing::FakeImgRes res;
    ListSource lists;
    orn::ImgPool pool;
    // Takes the addresses of pool and lists, so both are declared before it and outlive it.
    std::unique_ptr<ImgPoolPreloader> preloader = std::make_unique<ImgPoolPreloader>(&pool, &lists);
    std::vector<std::string> lines_;
    orn::Logger::ListenerId logId_ = 0;
};

// Twelve names make three batches. A new batch needs two things: the previous one fully answered,
// and the end of a frame reached.
TEST_F(ImgPoolPreloaderTest, TwelveLinesGoInBatchesOfFiveFiveAndTwoEachStartingAtTheEndOfAFrame) {
    AddImages(12);
    lists.Set(ImgPoolPreloader::HOME_LIST, Lines(12));
    std::vector<int> done;
    preloader->PreloadHomeImgList(Into(done));
    EXPECT_EQ(lists.requests[ImgPoolPreloader::HOME_LIST], 1);
    lists.Answer();
    EXPECT_EQ(preloader->HomeImgTotalCount(), 12);
    EXPECT_EQ(preloader->HomeImgFinishCount(), 0);
    EXPECT_EQ(Requested(12), 0) << "the first batch waits for the end of the frame";

    std::vector<int> counts;
    // Each pair is the first index and the size of a batch, so the sum of the two is the number of
    // requests made so far: 5, 10, then 12.
    const int batches[][2] = {{0, 5}, {5, 5}, {10, 2}};
    for (const auto& b : batches) {
        th().Step();
        EXPECT_EQ(Requested(12), b[0] + b[1]) << "batch at " << b[0];
        EXPECT_EQ(res.Pending(), static_cast<std::size_t>(b[1]));
        // Answered last first: the counter follows the answers, not the list order.
        for (int i = b[0] + b[1] - 1; i >= b[0]; --i) {
            res.AnswerOne("i" + std::to_string(i));
            counts.push_back(preloader->HomeImgFinishCount());
        }
        EXPECT_EQ(Requested(12), b[0] + b[1]) << "the next batch waits for the end of the frame";
    }
    std::vector<int> want;
    for (int i = 1; i <= 12; ++i)
        want.push_back(i);
    EXPECT_EQ(counts, want);
    EXPECT_EQ(done, std::vector<int>{0});
    // Further frames must neither ask for more images nor run the callback again.
    th().Step(3);
    EXPECT_EQ(Requested(12), 12);
    EXPECT_EQ(done.size(), 1u);
}

// The boundary case: the list ends exactly where the batch is full, so the extra frames must not
// start a second, empty batch.
TEST_F(ImgPoolPreloaderTest, ExactlyFiveLinesMakeOneBatch) {
    AddImages(5);
    lists.Set(ImgPoolPreloader::HOME_LIST, Lines(5));
    std::vector<int> done;
    preloader->PreloadHomeImgList(Into(done));
    lists.Answer();
    th().Step();
    EXPECT_EQ(Requested(5), 5);
    res.Answer();
    EXPECT_EQ(done, std::vector<int>{0});
    th().Step(3);
    EXPECT_EQ(res.Pending(), 0u);
    EXPECT_EQ(Requested(5), 5);
    EXPECT_EQ(preloader->HomeImgFinishCount(), 5);
}

// "i0\ni1\n" splits into three names, the last one empty. It counts towards the total and fails
// like an unknown image, which is why the log line has nothing between its two commas.
TEST_F(ImgPoolPreloaderTest, ATrailingNewlineIsAnEmptyNameWhoseErrorReachesTheCallback) {
    AddImages(2);
    lists.Set(ImgPoolPreloader::HOME_LIST, Lines(2) + "\n");
    std::vector<int> done;
    preloader->PreloadHomeImgList(Into(done));
    lists.Answer();
    EXPECT_EQ(preloader->HomeImgTotalCount(), 3);
    th().Step();
    res.Answer();
    EXPECT_EQ(done, std::vector<int>{orn::ImgPool::ERR_IMG_UNKNOWN});
    EXPECT_EQ(preloader->HomeImgFinishCount(), 3);
    EXPECT_EQ(preloader->HomeImgLoadErr(), -10);
    EXPECT_EQ(Logged("preload img pool err:home_preload_list.txt,,-10"), 1);
}

TEST_F(ImgPoolPreloaderTest, ImagesAlreadyPooledAnswerAtOnceAndCount) {
    AddImages(3);
    for (int i = 0; i < 3; ++i)
        pool.GetImg("i" + std::to_string(i),
                    [](const std::string&, const std::shared_ptr<eng::Texture2D>&, int) {});
    // Puts the three images into the pool before the preload starts. The three requests counted at
    // the end are these, not the preloader's.
    res.Answer();
    lists.Set(ImgPoolPreloader::HOME_LIST, Lines(3));
    std::vector<int> done;
    preloader->PreloadHomeImgList(Into(done));
    lists.Answer();
    // No res.Answer() follows: the pool answers while the batch is still being requested, so the
    // run must be able to finish in the middle of its own request loop.
    th().Step();
    EXPECT_EQ(done, std::vector<int>{0}) << "answered inside the requests";
    EXPECT_EQ(preloader->HomeImgFinishCount(), 3);
    EXPECT_EQ(Requested(3), 3) << "no second load";
}

// "nope" was never added and gives -10. "i1" fails in the source with -2, which the pool reports
// as -11. The answers come in that order, so -11 replaces -10, and the later successes of i0 and
// i3 do not clear it.
TEST_F(ImgPoolPreloaderTest, AFailedImageIsLoggedAndCountedAndTheLastErrorWins) {
    AddImages(4);
    res.Fail("i1", -2);
    lists.Set(ImgPoolPreloader::HOME_LIST, "i0\ni1\nnope\ni3");
    std::vector<int> done;
    preloader->PreloadHomeImgList(Into(done));
    lists.Answer();
    th().Step();
    res.AnswerOne("nope");
    res.AnswerOne("i1");
    res.Answer();
    EXPECT_EQ(done, std::vector<int>{orn::ImgPool::ERR_IMG_LOAD_FAILED});
    EXPECT_EQ(Logged("preload img pool err:home_preload_list.txt,nope,-10"), 1);
    EXPECT_EQ(Logged("preload img pool err:home_preload_list.txt,i1,-11"), 1);
    EXPECT_EQ(preloader->HomeImgFinishCount(), 4);
}

// With no names to load, the callback gets the code of the list itself, and an empty list counts
// as success with 0.
TEST_F(ImgPoolPreloaderTest, AMissingOrEmptyListEndsAtOnceWithoutAnImage) {
    struct Case {
        const char* what;
        int code;
        const char* line;
    };
    // When the list fails, its own name also stands in the place of the image name, hence the
    // repetition in the expected lines.
    const Case cases[] = {
        {"missing", -1, "preload img pool err:home_preload_list.txt,home_preload_list.txt,-1"},
        {"failing", -7, "preload img pool err:home_preload_list.txt,home_preload_list.txt,-7"},
        {"empty", 0, "no img to be preloaded:home_preload_list.txt"},
    };
    AddImages(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines_.clear();
        ListSource src;
        const std::string w = c.what;
        if (w == "failing") src.Fail(ImgPoolPreloader::HOME_LIST, -7);
        if (w == "empty") src.Set(ImgPoolPreloader::HOME_LIST, "");
        // A new preloader for each case, so no count or error carries over. It is declared after
        // src, whose address it holds, and so is destroyed before it.
        ImgPoolPreloader p(&pool, &src);
        std::vector<int> done;
        p.PreloadHomeImgList(Into(done));
        src.Answer();
        th().Step(2);
        EXPECT_EQ(done, std::vector<int>{c.code});
        EXPECT_EQ(Logged(c.line), 1);
        EXPECT_EQ(p.HomeImgTotalCount(), 0);
        EXPECT_EQ(p.HomeImgLoadErr(), c.code);
        EXPECT_EQ(Requested(1), 0);
    }
}

// The limit of five applies to each list separately: one frame sends five of the seven home images
// and both battle images. The answers are then mixed, to show that each one reaches the counter of
// its own list.
TEST_F(ImgPoolPreloaderTest, HomeAndBattleListsRunAtOnceWithTheirOwnCounters) {
    AddImages(7, "h");
    AddImages(2, "b");
    lists.Set(ImgPoolPreloader::HOME_LIST, Lines(7, "h"));
    lists.Set(ImgPoolPreloader::BATTLE_LIST, Lines(2, "b"));
    std::vector<int> home, battle;
    preloader->PreloadHomeImgList(Into(home));
    preloader->PreloadBattleImgList(Into(battle));
    lists.Answer();
    th().Step();
    EXPECT_EQ(Requested(7, "h"), 5);
    EXPECT_EQ(Requested(2, "b"), 2);
    res.AnswerOne("b0");
    res.AnswerOne("h0");
    res.AnswerOne("b1");
    EXPECT_EQ(battle, std::vector<int>{0});
    EXPECT_TRUE(home.empty());
    EXPECT_EQ(preloader->BattleImgFinishCount(), 2);
    EXPECT_EQ(preloader->BattleImgTotalCount(), 2);
    EXPECT_EQ(preloader->HomeImgFinishCount(), 1);
    EXPECT_EQ(preloader->HomeImgTotalCount(), 7);
    // Answers h1 to h4, which completes the first home batch. The next frame sends h5 and h6.
    res.Answer();
    th().Step();
    res.Answer();
    EXPECT_EQ(home, std::vector<int>{0});
    EXPECT_EQ(preloader->HomeImgFinishCount(), 7);
    EXPECT_EQ(battle.size(), 1u);
}

TEST_F(ImgPoolPreloaderTest, AnswersOfAnEarlierRunOrAfterThePreloaderIsGoneDoNothing) {
    AddImages(6);
    lists.Set(ImgPoolPreloader::HOME_LIST, Lines(6));
    std::vector<int> first, second;
    preloader->PreloadHomeImgList(Into(first));
    lists.Answer();
    th().Step();
    ASSERT_EQ(res.Pending(), 5u);
    // Starting again drops the first run with five images outstanding. Both counters go back to 0,
    // and the total stays there until the new list arrives.
    preloader->PreloadHomeImgList(Into(second));
    res.Answer(); // the first run's batch
    EXPECT_EQ(preloader->HomeImgFinishCount(), 0);
    EXPECT_EQ(preloader->HomeImgTotalCount(), 0);
    lists.Answer();
    th().Step();
    res.Answer();
    th().Step();
    res.Answer();
    // The callback of a replaced run is dropped, not called with an error, so a caller that starts
    // twice hears only from the second run.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<int>{0});
    EXPECT_EQ(preloader->HomeImgFinishCount(), 6);

    // Gone with a batch and an end-of-frame step outstanding: nothing runs.
    std::vector<int> third;
    preloader->PreloadHomeImgList(Into(third));
    lists.Answer();
    preloader.reset();
    th().Step(2);
    res.Answer();
    EXPECT_TRUE(third.empty());
}

// The preloader has to survive its own finish callback, both when it throws and when it destroys
// the preloader.
TEST_F(ImgPoolPreloaderTest, ACallbackThatThrowsOrFreesThePreloaderIsContained) {
    AddImages(1);
    // The same image twice: two entries to finish, served by a single load.
    lists.Set(ImgPoolPreloader::HOME_LIST, "i0\ni0");
    preloader->PreloadHomeImgList([](int) { throw std::runtime_error("boom"); });
    lists.Answer();
    th().Step();
    res.Answer();
    EXPECT_EQ(Logged("preload img pool finish callback failed"), 1);

    // Pooled now: both answers come inside the requests, and the callback frees its preloader.
    int calls = 0;
    // Here the callback runs inside the preloader's request loop and destroys the object that is
    // running it. Whatever follows the callback in the preloader must therefore not touch its
    // members.
    preloader->PreloadHomeImgList([&](int) {
        ++calls;
        preloader.reset();
    });
    lists.Answer();
    th().Step(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(preloader, nullptr);
}

} // namespace
} // namespace skarn
