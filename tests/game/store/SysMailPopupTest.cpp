// The system-mail popup: what it shows one frame after coming in, the read on every showing, the link rule
// and the claim.
#include <gtest/gtest.h>

#include "game/economy/SysMailController.h"
#include "game/economy/SysMailModel.h"
#include "game/store/ui/SysMailPopupFrameLogic.h"
#include "platform/engine/app/Application.h"
#include "platform/engine/ui/input/TouchDriver.h"
#include "tests/game/rooms/PointerTap.h"
#include "tests/game/store/StoreScreenFixture.h"

namespace skarn::test {
namespace {

using Popup = SysMailPopupFrameLogic;
// Prefix of the parts that scroll with the mail's text. It ends in a slash so that a child's name
// can be appended as it is: with "Text" it gives "Body/Scroll View/Viewport/Content/Text".
constexpr const char* BODY = "Body/Scroll View/Viewport/Content/";

// Derives the texts from the id, so Mail("m") has the title "title m" and the body "body m".
// Attachments alternate between gold and bp with quantities rising from 10: five of them give gold
// 10, bp 11, gold 12, bp 13, gold 14, the list the claim test spells out. Banner, link and read
// flag stay unset for the tests to fill in.
proto::SysMail Mail(const std::string& id, int attachments = 0, bool claimed = false) {
    proto::SysMail m;
    m.set_setid(id);
    m.set_title("title " + id);
    m.set_content("body " + id);
    m.set_claimed(claimed);
    for (int i = 0; i < attachments; ++i) {
        proto::Redeemer* r = m.add_attachment();
        r->set_id(i % 2 == 0 ? "resource_gold" : "bp");
        r->set_quantity(10 + i);
    }
    return m;
}

// Adds to the store fixture what the popup needs before it can open: its own template, the reward
// item's template, one banner image, and the mail model and controller.
class SysMailPopup : public StoreScreenTest {
protected:
    SysMailPopup() {
        store_->Add(StoreTemplates::SYS_MAIL_POPUP, StoreTemplates::SysMailPopup());
        res_->AddAsset(StoreTemplates::SYS_MAIL_POPUP, store_->bundle());
        const uikit::Tpl item = skarnkit::RedeemerItemTpl();
        store_->Add(item);
        res_->AddAsset(item.assetName(), store_->bundle());
        // The 4:1 shape matters: the first test derives the banner's height of 200 from it.
        imgs.AddImage("banner_wide", "icons", 400, 100);
        gm().AddModel(std::make_unique<SysMailModel>());
        gm().AddController(std::make_unique<SysMailController>());
    }
    // Returns once the frame reports Ready and three more frames have passed. A fatal assertion
    // leaves this helper only, not the calling test.
    void Show(const proto::SysMail& m) {
        Popup::Open(m);
        ASSERT_TRUE(StepUntil([&] { return StateOf(Popup::ID) == FS::Ready; }));
        th().Step(3);
    }
    // Looks the frame up anew on each call, so a test holds no pointer into a popup that has since
    // closed. Null when the popup is not open; the tests pass an empty path to start from its
    // root.
    eng::SceneObject* P(const std::string& path) {
        orn::GUIFrame* f = fm().GetFrame(Popup::ID);
        return f ? ui::FindObj(f->Root(), path) : nullptr;
    }
    void CloseAndWait() {
        Popup::Close();
        ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(Popup::ID) == nullptr; }));
        // The frame manager drops its removal on the next frame; an open before that is lost.
        th().Step(2);
    }
    // Counts over the whole list of recorded requests, so a second showing in the same test is
    // expected to give 2, not 1.
    std::size_t Reads() {
        std::size_t n = 0;
        for (const auto& p : router->Paths())
            n += p == SysMailController::READ_PATH;
        return n;
    }
    // Needs an open popup, since the looked-up object is dereferenced at once.
    eng::Button* ClaimButton() { return P("Body/Bottom/Button")->GetComponent<eng::Button>(); }
    // Fingers pressing the middle of `path` in one frame and lifting in the next, as the player's: a
    // button covered by another part of the popup loses them.
    void Touch(const std::string& path, int fingers = 1) {
        eng::SceneObject* o = P(path);
        ASSERT_NE(o, nullptr) << path;
        eng::TouchDriver& drv = eng::TouchDriver::Of(eng::Host::Current());
        // The fingers go down before the single step, so one frame sees them together; the lifts
        // get a frame of their own.
        for (int f = 0; f < fingers; ++f)
            ASSERT_TRUE(drv.Press(f, ScreenPointOf(o)));
        th().Step();
        for (int f = 0; f < fingers; ++f)
            ASSERT_TRUE(drv.Release(f));
        th().Step();
    }
    std::size_t Claims() {
        std::size_t n = 0;
        for (const auto& p : router->Paths())
            n += p == SysMailController::CLAIM_PATH;
        return n;
    }
};

TEST_F(SysMailPopup, ItShowsTheMailAndPostsAReadOnEveryShowing) {
    proto::SysMail m = Mail("m", 5);
    m.set_banner("banner_wide");
    m.set_actiontext("More");
    m.set_readed(true);
    Show(m);
    EXPECT_EQ(TextOf(P(""), "Title/Text"), "title m");
    EXPECT_EQ(TextOf(P(""), std::string(BODY) + "Text"), "body m");
    // The mail has a caption but no action, and the link button needs the action to appear.
    EXPECT_FALSE(Active(P(std::string(BODY) + "LinkArea/LinkButton"))) << "a caption without an address";
    auto* banner = dynamic_cast<eng::RectTransform*>(P(std::string(BODY) + "Banner")->transform());
    // The height keeps the image's proportions at a width of 800: 100 * 800 / 400 = 200.
    EXPECT_FLOAT_EQ(banner->rect().height, 100.0f * 800.0f / 400.0f);
    EXPECT_TRUE(Active(P("Body/Bottom")));
    EXPECT_EQ(TextOf(P(""), "Body/Bottom/Button/IconText/Text"), "<ID_CHAT_CLAIM>");
    EXPECT_TRUE(ClaimButton()->interactable());
    // The cells may come in after the frame is ready, so the test waits for the first one before
    // it counts.
    ASSERT_TRUE(StepUntil([&] { return P("Body/Bottom/Redeemers")->transform()->childCount() > 0; }));
    // Five attachments give three direct children here, so this is not a count of attachments.
    EXPECT_EQ(P("Body/Bottom/Redeemers")->transform()->childCount(), 3);
    EXPECT_EQ(Reads(), 1u) << "an already read mail is read again";
    ASSERT_EQ(router->Body<proto::SysmailReadReq>(0).setid(), "m");

    CloseAndWait();
    proto::SysMail plain = Mail("p");
    plain.set_banner("no_such_banner");
    plain.set_action("https://example.test/a");
    plain.set_actiontext("Open");
    Show(plain);
    EXPECT_EQ(Reads(), 2u);
    EXPECT_FALSE(Active(P("Body/Bottom")));
    EXPECT_TRUE(Active(P(std::string(BODY) + "LinkArea/LinkButton")));
    EXPECT_EQ(TextOf(P(""), std::string(BODY) + "LinkArea/LinkButton/Text"), "Open");
    // The same 200 as after the first mail, though no image is registered under this mail's banner
    // name.
    EXPECT_FLOAT_EQ(
        dynamic_cast<eng::RectTransform*>(P(std::string(BODY) + "Banner")->transform())->rect().height,
        200.0f)
        << "a failed banner changes nothing";

    // A claimed mail: the other caption, not interactable.
    CloseAndWait();
    Show(Mail("c", 1, true));
    EXPECT_EQ(TextOf(P(""), "Body/Bottom/Button/IconText/Text"), "<ID_CHAT_CLAIMED>");
    EXPECT_FALSE(ClaimButton()->interactable());
}

TEST_F(SysMailPopup, ThePlayersTouchesReachTheClaimAndTheCloseOverTheBannerAndTheText) {
    // With two attachments the claim is tapped before the close; with none the close is tapped
    // straight away.
    for (const int attachments : {2, 0}) {
        SCOPED_TRACE(attachments);
        proto::SysMail m = Mail("t" + std::to_string(attachments), attachments);
        m.set_banner("banner_wide");
        Show(m);
        if (attachments > 0) {
            // Two fingers on the claim in one frame: one request.
            Touch("Body/Bottom/Button", 2);
            EXPECT_EQ(Claims(), 1u);
            EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "sysmail claim in flight:" + m.setid()));
        }
        Touch("Title/CloseButton");
        ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(Popup::ID) == nullptr; })) << "the close was lost";
        th().Step(2);
        // Forgets this round's requests, so the next mail starts from an empty list.
        router->sent.clear();
    }
}

TEST_F(SysMailPopup, AMailOpenedWhileAnotherPopupOpensWaitsForItThenShows) {
    th().ClearLines();
    // No frame passes between this open and the one in Show, so the mail is asked for while the
    // other popup is still opening.
    fm().Open(Info("ui_some_popup", "ui_popup"));
    Show(Mail("m", 5));
    EXPECT_EQ(TextOf(P(""), "Title/Text"), "title m");
    EXPECT_FALSE(th().HasLine(eng::LogKind::Warning, "Opening,u should not open another frame."));
}

TEST_F(SysMailPopup, OnlyWebAddressesReachThePlatformsOpener) {
    // An accepted address is expected to reach the opener unchanged, even with its scheme in
    // capitals; for a refused one, scheme is the text that follows "mail link refused:" in the
    // log, empty when the address has none.
    struct Case {
        const char* url;
        bool opens;
        const char* scheme;
    } cases[] = {
        {"https://example.test/a", true, ""},  {"HTTP://example.test/b", true, ""},
        {"file:///etc/passwd", false, "file"}, {"intent://x", false, "intent"},
        {"javascript:x", false, "javascript"}, {"example.test/no-scheme", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        proto::SysMail m = Mail("l");
        m.set_action(c.url);
        Show(m);
        // Opened addresses add up over the cases, so each case compares with the count just before
        // its click.
        const std::size_t before = eng::Application::OpenedUrls().size();
        const int refusals = CountContaining("mail link refused:");
        Click(P(std::string(BODY) + "LinkArea/LinkButton"));
        EXPECT_EQ(eng::Application::OpenedUrls().size(), before + (c.opens ? 1 : 0));
        if (c.opens) EXPECT_EQ(eng::Application::OpenedUrls().back(), c.url);
        EXPECT_EQ(CountContaining("mail link refused:"), refusals + (c.opens ? 0 : 1));
        if (!c.opens) EXPECT_EQ(CountContaining(std::string("mail link refused:") + c.scheme), 1);
        CloseAndWait();
        // Clearing the lines after each case is what lets the scheme check expect exactly one
        // refusal.
        th().ClearLines();
    }
}

TEST_F(SysMailPopup, AClaimDisablesTheButtonAndPresentsEveryAttachment) {
    Show(Mail("m", 5));
    Click(P("Body/Bottom/Button"));
    ASSERT_EQ(router->Paths().back(), SysMailController::CLAIM_PATH);
    EXPECT_EQ(router->Body<proto::SysmailClaimReq>(router->sent.size() - 1).setid(), "m");
    // The newest request is the last in the list, after the read sent on showing. The nonzero code
    // refuses the claim, so the button stays usable, one toast appears and no reward is presented.
    router->Answer(router->sent.size() - 1, 1168);
    EXPECT_TRUE(ClaimButton()->interactable()) << "a refused claim can be tried again";
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_TRUE(purchase->calls.empty());

    Click(P("Body/Bottom/Button"));
    proto::SysMails res;
    // The trade in the answer must arrive with the rewards: it is the "trades1" at the end of the
    // expected call.
    res.mutable_base()->add_trades()->set_source("sysmail_claim");
    *res.add_mails() = Mail("m", 5, true);
    router->Answer(router->sent.size() - 1, 0, &res);
    EXPECT_FALSE(ClaimButton()->interactable());
    EXPECT_EQ(TextOf(P(""), "Body/Bottom/Button/IconText/Text"), "<ID_CHAT_CLAIM>") << "the caption stays";
    // One call carries the five attachments in mail order, with equal ids left unmerged: gold
    // appears as 10, 12 and 14 rather than as 36.
    EXPECT_EQ(purchase->calls, (std::vector<std::string>{
                                   "Rewards:resource_goldx10,bpx11,resource_goldx12,bpx13,resource_goldx14,"
                                   "trades1,item''"}));
}

} // namespace
} // namespace skarn::test
