// Opens asked while another open holds the layer, in the shapes the game's openers use (a reused screen
// shown again by id, or a new screen each time, once or twice in a row): each waits, shows once and in
// order, and a screen covered and uncovered again is not opened a second time.
#include "game/ui/FrameOpenQueue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/frames/GUIFrameMgr.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace skarn::test {
namespace {

constexpr const char* SCREEN = "ui_opened";   // the opener's screen
constexpr const char* FOREIGN = "ui_foreign"; // another screen of its layer
constexpr const char* LAYER = "ui_popup";

class FrameOpenQueueTest : public UiTest {
protected:
    FrameOpenQueueTest() {
        AddScreen(guikit::Popup(SCREEN, true));
        AddScreen(guikit::Popup(FOREIGN, true));
        handler_ = fm().AddStateChangedHandler([this](const orn::GUIFrameInfoPtr& info, FS s) {
            if (s == FS::TransitionIn && info && info->ID == SCREEN) shows.push_back(info.get());
        });
    }
    void TearDown() override {
        fm().RemoveStateChangedHandler(handler_);
        UiTest::TearDown();
    }
    orn::GUIFrameInfoPtr Info(const char* id, orn::GUIFrameClosedType closed) {
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = id;
        info->Layer = fm().GetGUIFrameLayer(LAYER);
        info->Logic = std::make_shared<orn::NullGUIFrameLogic>();
        info->ClosedType = closed;
        return info;
    }
    void CloseReady(const char* id) {
        ASSERT_TRUE(StepTo(id, FS::Ready, 60)) << id;
        fm().Close(id, nullptr, true);
    }

    std::vector<const orn::GUIFrameInfo*> shows;

private:
    orn::GUIFrameMgr::HandlerId handler_ = 0;
};

TEST_F(FrameOpenQueueTest, EachOpenerShapeWaitsForTheLayerAndShowsOnceInOrder) {
    using CT = orn::GUIFrameClosedType;
    struct Case {
        const char* opener;
        bool reusedById; // a Deactive screen shown again by id; else a new screen each time
        int asks;
    };
    const Case cases[] = {{"chest show", true, 2}, {"reveal", false, 2},     {"badge", false, 2},
                          {"mail", false, 1},      {"info popup", false, 2}, {"chest popup", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        shows.clear();
        th().ClearLines();
        orn::GUIFrameInfoPtr reused;
        if (c.reusedById) {
            // Built once earlier and hidden since.
            reused = Info(SCREEN, CT::Deactive);
            frames::OpenWhenFree(reused);
            CloseReady(SCREEN);
            ASSERT_TRUE(StepTo(SCREEN, FS::Hide, 60));
            shows.clear();
        }
        // Another open holds the layer when the answers arrive.
        fm().Open(Info(FOREIGN, CT::Destroy));
        ASSERT_TRUE(fm().HasOpeningFrame(Layer(LAYER)));
        int opened = 0;
        std::vector<orn::GUIFrameInfoPtr> asked;
        for (int i = 0; i < c.asks; ++i) {
            if (c.reusedById) {
                frames::OpenWhenFree(SCREEN, [&] { ++opened; });
            } else {
                asked.push_back(Info(SCREEN, CT::Destroy));
                frames::OpenWhenFree(asked.back(), [&] { ++opened; });
            }
        }
        EXPECT_FALSE(Warned("Opening,u should not open another frame."));
        EXPECT_EQ(frames::WaitingOpens(), c.reusedById ? 1u : static_cast<std::size_t>(c.asks))
            << "asking again for a waiting open joins it";
        // The foreign screen comes in, and each asked screen after it, one at a time.
        CloseReady(FOREIGN);
        const int screens = c.reusedById ? 1 : c.asks;
        for (int i = 0; i < screens; ++i) {
            ASSERT_TRUE(StepTo(SCREEN, FS::Ready, 60)) << i;
            ASSERT_EQ(shows.size(), static_cast<std::size_t>(i + 1));
            EXPECT_EQ(shows.back(), c.reusedById ? reused.get() : asked[i].get());
            if (i + 1 < screens) {
                CloseReady(SCREEN);
                ASSERT_TRUE(
                    th().StepUntil([&] { return Frame(SCREEN) == nullptr || shows.size() > 1u; }, 60));
            }
        }
        EXPECT_EQ(opened, c.asks) << "every caller hears its open once";
        EXPECT_EQ(frames::WaitingOpens(), 0u);

        // Covered by another screen and uncovered again: it shows again, and nobody opened it again.
        const std::size_t before = shows.size();
        frames::OpenWhenFree(Info(FOREIGN, CT::Destroy));
        CloseReady(FOREIGN);
        ASSERT_TRUE(StepTo(SCREEN, FS::Ready, 60));
        EXPECT_EQ(shows.size(), before + 1);
        EXPECT_EQ(opened, c.asks);
        EXPECT_EQ(frames::WaitingOpens(), 0u);
        EXPECT_FALSE(Warned("Opening,u should not open another frame."));
        // Leaves the layer empty for the next opener.
        fm().Destroy(SCREEN, nullptr, false);
        fm().ClearOpenFrameInfoStack(LAYER);
        th().Step(3);
    }
}

TEST_F(FrameOpenQueueTest, AReopenOfAScreenDestroyedWhileItWaitedIsDropped) {
    auto info = Info(SCREEN, orn::GUIFrameClosedType::Destroy);
    frames::OpenWhenFree(info);
    ASSERT_TRUE(StepTo(SCREEN, FS::Ready, 60));
    // Asked again while on show: it waits for the screen to be hidden, but the screen goes for good.
    frames::OpenWhenFree(SCREEN);
    EXPECT_EQ(frames::WaitingOpens(), 1u);
    fm().Close(SCREEN, nullptr, true);
    ASSERT_TRUE(th().StepUntil([&] { return frames::WaitingOpens() == 0; }, 60));
    EXPECT_EQ(Frame(SCREEN), nullptr);
    EXPECT_TRUE(Warned("queued reopen of a destroyed frame dropped:ui_opened"));
}

} // namespace
} // namespace skarn::test
